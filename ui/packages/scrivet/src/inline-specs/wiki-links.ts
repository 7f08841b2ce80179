// Wiki links as the editor's host resolves them; every hook answers at once.

export interface WikiLinkCandidate {
	id: string;
	target: string;
	label: string;
	subtitle?: string;
	icon?: string;
}

export interface WikiLinkHooks {
	searchWikiLinkTargets(query: string, currentFilePath: string | null): WikiLinkCandidate[];
	resolveWikiLinkTarget(target: string): string | null | undefined;
	getWikiLinkDisplay?(target: string): { tooltip: string; icon?: string } | null | undefined;
	onWikiLinkNavigate?(target: string): void;
}

export function isWikiLinkHooks(h: unknown): h is WikiLinkHooks {
	return !!h && typeof (h as WikiLinkHooks).resolveWikiLinkTarget === 'function';
}

/** Without hooks every wiki link counts as resolved. */
export function isWikiLinkResolved(target: string, hooks: WikiLinkHooks | null | undefined): boolean {
	if (!hooks) return true;
	const path = hooks.resolveWikiLinkTarget(target);
	return typeof path === 'string' && path !== '';
}

export interface WikiLinkRenderInfo {
	resolved: boolean;
	tooltip: string;
	icon: string | null;
}

export function getWikiLinkRenderInfo(target: string, hooks: WikiLinkHooks | null | undefined): WikiLinkRenderInfo {
	const resolved = isWikiLinkResolved(target, hooks);
	if (!resolved) return { resolved, tooltip: `${target} - not found`, icon: null };
	const display = hooks?.getWikiLinkDisplay?.(target);
	return { resolved, tooltip: display?.tooltip || target, icon: display?.icon ?? null };
}
