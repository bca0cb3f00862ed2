/// <reference types="vite/client" />

interface ImportMetaEnv {
  /** The service's API root; see src/service/baseUrl.ts. */
  readonly VITE_TARVEL_SERVICE_URL?: string;
}

interface ImportMeta {
  readonly env: ImportMetaEnv;
}
