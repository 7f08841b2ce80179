// The choices and default names of the Relation creation dialog.
import { leafName, samePath } from '../cell-keys';
import type { KnownTargetWorkspace } from './relation-targets';

export interface RelationTargetChoice {
	path: string;
	workspaceId?: string;
	label: string;
	name: string;
	isCurrent: boolean;
}

/** A workspace's name: its schema name (trimmed), else its folder's leaf name. */
export const workspaceDisplayName = (schemaName: string | null | undefined, path: string) => schemaName?.trim() || leafName(path);

/** The current workspace first, then every other known workspace by path. */
export function relationTargetChoices(current: { path: string; workspaceId?: string | null; name: string } | null, known: readonly KnownTargetWorkspace[]): RelationTargetChoice[] {
	const out: RelationTargetChoice[] = [];
	if (current) {
		const entry = known.find((w) => samePath(w.path, current.path));
		// A known name that is only the folder's leaf is no name of its own.
		const ownName = entry?.name?.trim();
		const label = ownName && ownName !== leafName(current.path) ? ownName : 'Current Workspace Folder';
		out.push({ path: current.path, workspaceId: current.workspaceId || entry?.workspaceId, label, name: current.name, isCurrent: true });
	}
	for (const w of [...known].sort((a, b) => (a.path < b.path ? -1 : a.path > b.path ? 1 : 0))) {
		if (!w.path || out.some((c) => samePath(c.path, w.path))) continue;
		const name = workspaceDisplayName(w.name, w.path);
		out.push({ path: w.path, workspaceId: w.workspaceId, label: name, name, isCurrent: false });
	}
	return out;
}

/** Default property names on both sides for a chosen target. */
export function defaultRelationNames(source: RelationTargetChoice | undefined, target: RelationTargetChoice | undefined): { name: string; counterpart: string } {
	if (!target) return { name: '', counterpart: '' };
	if (target.isCurrent || (source && samePath(source.path, target.path))) return { name: 'Related to', counterpart: 'Related from' };
	return { name: target.name, counterpart: source?.name ?? '' };
}

export interface RelationCreationChoice {
	displayName: string;
	targetWorkspacePath: string;
	targetWorkspaceId?: string;
	direction: 'one-way' | 'two-way';
	counterpartDisplayName?: string;
}

/** The dialog's result, or none while a target or a needed name is missing. */
export function relationCreationResult(
	target: RelationTargetChoice | undefined,
	currentWorkspaceId: string | null | undefined,
	direction: 'one-way' | 'two-way',
	name: string,
	counterpart: string
): RelationCreationChoice | undefined {
	if (!target || !name.trim() || (direction === 'two-way' && !counterpart.trim())) return undefined;
	const targetWorkspaceId = target.workspaceId || (target.isCurrent ? currentWorkspaceId || undefined : undefined);
	return {
		displayName: name.trim(),
		targetWorkspacePath: target.path,
		...(targetWorkspaceId ? { targetWorkspaceId } : {}),
		direction,
		...(direction === 'two-way' ? { counterpartDisplayName: counterpart.trim() } : {})
	};
}
