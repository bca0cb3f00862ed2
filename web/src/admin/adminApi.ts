// The service's operator routes for the console.

import { adminRequest } from "./adminRequest";

export interface AdminUserRow {
  id: string;
  email: string;
  displayName?: string;
  isAdmin: boolean;
  accountCount: number;
  createdAt: string;
}

export interface AdminUserList {
  rows: AdminUserRow[];
  /** Users matching the search. */
  total: number;
  /** `total`: every user. */
  stats: { total: number; admins?: number };
}

export function listUsers(query: { q?: string; take?: number; skip?: number }) {
  const params = new URLSearchParams();
  if (query.q !== undefined && query.q !== "") params.set("q", query.q);
  if (query.take !== undefined) params.set("take", String(query.take));
  if (query.skip !== undefined) params.set("skip", String(query.skip));
  const search = params.toString();
  return adminRequest<AdminUserList>(`/admin/users${search === "" ? "" : `?${search}`}`);
}

export async function setAdmin(id: string, isAdmin: boolean): Promise<AdminUserRow> {
  const answer = await adminRequest<{ user: AdminUserRow }>(
    `/admin/users/${encodeURIComponent(id)}`,
    { method: "PATCH", body: JSON.stringify({ isAdmin }) },
  );
  return answer.user;
}

export async function deleteUser(id: string): Promise<void> {
  await adminRequest(`/admin/users/${encodeURIComponent(id)}`, { method: "DELETE" });
}
