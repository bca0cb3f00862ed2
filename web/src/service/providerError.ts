// Failures of the mail calls. The mail screens turn them into notices; the code says which kind.

export type ProviderErrorCode =
  "NOT_FOUND" | "PERMISSION_DENIED" | "API_ERROR" | "AUTH_ERROR" | "UNSUPPORTED_PROVIDER";

export class ProviderError extends Error {
  override readonly name: string = "ProviderError";
  readonly code: ProviderErrorCode;

  constructor(message: string, code: ProviderErrorCode) {
    super(message);
    this.code = code;
  }
}

export class NotFoundError extends ProviderError {
  constructor(message = "Niet gevonden") {
    super(message, "NOT_FOUND");
  }
}
