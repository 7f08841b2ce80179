// What the community plug-ins page shows and offers, apart from drawing it.
import { PERMISSION_DESCRIPTIONS, PERMISSION_RISK, type PermissionRisk, type PluginPermission } from '$lib/plugins/manifest/manifest';

export const RISK_ORDER: PermissionRisk[] = ['high', 'medium', 'low'];

export interface PromptPermission {
	permission: PluginPermission;
	description: string;
	risk: PermissionRisk;
}

/** The requested permissions in three runs: high risk, then medium, then low. */
export function promptPermissions(permissions: readonly string[] | undefined): PromptPermission[] {
	const known = (permissions ?? []).filter((p): p is PluginPermission => Object.hasOwn(PERMISSION_DESCRIPTIONS, p));
	return RISK_ORDER.flatMap((risk) =>
		known.filter((p) => PERMISSION_RISK[p] === risk).map((permission) => ({ permission, description: PERMISSION_DESCRIPTIONS[permission], risk }))
	);
}

export function highestRisk(permissions: readonly string[] | undefined): PermissionRisk | null {
	const risks = promptPermissions(permissions).map((p) => p.risk);
	return RISK_ORDER.find((r) => risks.includes(r)) ?? null;
}

export const permissionCountText = (n: number) => `${n} permission${n === 1 ? '' : 's'} required`;

export function matchesSearch(search: string, ...fields: (string | undefined)[]): boolean {
	const q = search.trim().toLowerCase();
	return q === '' || fields.some((f) => (f ?? '').toLowerCase().includes(q));
}

export const errorText = (err: unknown, fallback: string) => {
	const text = err instanceof Error ? err.message : typeof err === 'string' ? err : '';
	return text.trim() || fallback;
};

export const SAFE_MODE_REFRESH_MESSAGE = 'Community plugins safe mode is on. Turn it off above to refresh the registry.';
