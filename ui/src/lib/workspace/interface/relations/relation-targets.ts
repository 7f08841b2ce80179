// Relation targets: identity, names, icons, availability and the paths they open at.
import { fileIcon, filenameForDisplay, getFolderIcon } from 'brenmoor-ui';
import type { PropertyConfig, RelationTarget } from '../../model/workspace-fields';
import { comparisonPath, leafName, pathWithin, samePath } from '../cell-keys';

/** What the helpers read of a known Workspace Folder. */
export interface KnownTargetWorkspace {
	workspaceId?: string;
	path: string;
	name?: string;
	icon?: string;
	iconColor?: unknown;
	status?: string;
}

export type RelationTargetAvailability = 'available' | 'unavailable' | 'notFound';

export const relationTargetIdentity = (t: RelationTarget) => `${t.targetWorkspaceId || t.workspacePath || ''}\u0000${t.fileId}`;

/** The targets with later duplicates (by identity) removed. */
export function dedupeRelationTargets(targets: readonly RelationTarget[]): RelationTarget[] {
	const seen = new Set<string>();
	return targets.filter((t) => {
		const id = relationTargetIdentity(t);
		if (seen.has(id)) return false;
		seen.add(id);
		return true;
	});
}

export function appendUniqueRelationTarget(targets: readonly RelationTarget[], target: RelationTarget): RelationTarget[] {
	const id = relationTargetIdentity(target);
	return targets.some((t) => relationTargetIdentity(t) === id) ? [...targets] : [...targets, target];
}

export const relationTargetDisplayName = (filename: string, showFileExtensions: boolean, isDir?: boolean | null) =>
	filenameForDisplay(filename, showFileExtensions, !!isDir);

const targetFilename = (t: RelationTarget) => t.filename || leafName(t.filePath ?? '') || t.fileId;

export const relationTargetIcon = (t: Pick<RelationTarget, 'filename' | 'filePath' | 'isDir'>) =>
	t.isDir ? getFolderIcon() : fileIcon(t.filename || leafName(t.filePath ?? ''));

const knownById = (known: readonly KnownTargetWorkspace[], id: string | null | undefined) => (id ? known.find((w) => w.workspaceId === id) : undefined);
const knownByPath = (known: readonly KnownTargetWorkspace[], path: string | null | undefined) => (path ? known.find((w) => samePath(w.path, path)) : undefined);
const isMissing = (w: KnownTargetWorkspace | undefined) => w?.status === 'missing';

/** A Relation property's target workspace: its path and id as the known list resolves them. */
export function resolveRelationTargetWorkspace(config: PropertyConfig | null | undefined, known: readonly KnownTargetWorkspace[]): { path: string; workspaceId: string } {
	const id = typeof config?.targetWorkspaceId === 'string' ? config.targetWorkspaceId : '';
	const collection = typeof config?.targetCollection === 'string' ? config.targetCollection : '';
	const byId = knownById(known, id);
	const path = byId?.path || collection;
	return { path, workspaceId: id || knownByPath(known, path)?.workspaceId || '' };
}

/** The root a target's relative path resolves against: the known workspace's path, else the stored one. */
export function relationTargetRoot(t: RelationTarget, known: readonly KnownTargetWorkspace[]): string {
	return knownById(known, t.targetWorkspaceId)?.path || t.workspacePath || '';
}

const isAbsolute = (p: string) => p.startsWith('/') || /^[A-Za-z]:[\\/]/.test(p) || p.startsWith('\\\\');

/** A relative path joined below the root; none when a segment would climb out of it. */
function joinBelow(root: string, relative: string): string | undefined {
	const sep = root.includes('\\') && !root.startsWith('/') ? '\\' : '/';
	const parts = relative.split(/[\\/]+/).filter((s) => s !== '' && s !== '.');
	if (parts.length === 0 || parts.some((s) => s === '..')) return undefined;
	return comparisonPath(root) === sep ? sep + parts.join(sep) : root.replace(/[\\/]+$/, '') + sep + parts.join(sep);
}

/** The absolute path a target names inside its workspace root; none for a path outside it. */
function targetPathWithin(t: RelationTarget, root: string): string | undefined {
	const stored = (t.filePath ?? '').trim();
	if (!stored || !root) return undefined;
	if (isAbsolute(stored)) return pathWithin(stored, root) && !samePath(stored, root) ? stored : undefined;
	return joinBelow(root, stored);
}

export function relationTargetAvailability(t: RelationTarget, known: readonly KnownTargetWorkspace[]): RelationTargetAvailability {
	if (t.targetWorkspaceId) {
		const w = knownById(known, t.targetWorkspaceId);
		if (!w) return 'notFound';
		if (!w.path) return 'unavailable';
	}
	// A stored path outside the target's workspace (a foreign bundle's) is never offered.
	const stored = (t.filePath ?? '').trim();
	if (stored && isAbsolute(stored) && targetPathWithin(t, relationTargetRoot(t, known)) === undefined) return 'unavailable';
	return 'available';
}

export const relationTargetUnavailableLabel = (a: RelationTargetAvailability) => (a === 'notFound' ? 'Not found' : a === 'unavailable' ? 'Unavailable' : '');

/** Display names; with `labels`, a target that is not available carries its label in parentheses. */
export function formatRelationTargetNames(
	targets: readonly RelationTarget[],
	options: { showFileExtensions: boolean; known?: readonly KnownTargetWorkspace[]; labels?: boolean }
): string[] {
	return targets.map((t) => {
		const name = relationTargetDisplayName(targetFilename(t), options.showFileExtensions, t.isDir);
		if (!options.labels) return name;
		const availability = relationTargetAvailability(t, options.known ?? []);
		return availability === 'available' ? name : `${name} (${relationTargetUnavailableLabel(availability)})`;
	});
}

/** A Rollup's list values; a Name source shows them as file display names. */
export function formatRollupListDisplay(values: readonly unknown[], sourceIsName: boolean, showFileExtensions: boolean): string {
	return values
		.map((v) => (v === null || v === undefined ? '' : String(v)))
		.filter((v) => v !== '')
		.map((v) => (sourceIsName ? relationTargetDisplayName(v, showFileExtensions, false) : v))
		.join(', ');
}

/** Where a target opens; none unless it is available and lies inside its resolved workspace root. */
export function relationTargetOpenPath(t: RelationTarget, known: readonly KnownTargetWorkspace[]): string | undefined {
	if (relationTargetAvailability(t, known) !== 'available') return undefined;
	const w = knownById(known, t.targetWorkspaceId) ?? knownByPath(known, t.workspacePath);
	if (isMissing(w)) return undefined;
	return targetPathWithin(t, relationTargetRoot(t, known));
}

/** The target workspace's folder to open, or none when it is unknown, has no path or is missing. */
export function relationTargetWorkspaceOpenPath(
	target: { targetWorkspaceId?: string | null; workspacePath?: string | null },
	known: readonly KnownTargetWorkspace[]
): string | undefined {
	if (target.targetWorkspaceId) {
		const w = knownById(known, target.targetWorkspaceId);
		return w && w.path && !isMissing(w) ? w.path : undefined;
	}
	const path = (target.workspacePath ?? '').trim();
	if (!path || isMissing(knownByPath(known, path))) return undefined;
	return path;
}

/** The target workspace's name when it is not the current workspace; else none. */
export function relationCrossCollectionLabel(
	target: { targetWorkspaceId?: string | null; workspacePath?: string | null },
	current: { workspaceId?: string | null; path?: string | null },
	known: readonly KnownTargetWorkspace[]
): string | undefined {
	const sameId = !!target.targetWorkspaceId && target.targetWorkspaceId === current.workspaceId;
	const path = knownById(known, target.targetWorkspaceId)?.path || target.workspacePath || '';
	if (sameId || (path && samePath(path, current.path))) return undefined;
	return relationWorkspaceName(target, known);
}

/** A target workspace's name: the known name, else the folder's leaf name. */
export function relationWorkspaceName(target: { targetWorkspaceId?: string | null; workspacePath?: string | null }, known: readonly KnownTargetWorkspace[]): string {
	const w = knownById(known, target.targetWorkspaceId) ?? knownByPath(known, target.workspacePath);
	return w?.name?.trim() || leafName(w?.path || target.workspacePath || '');
}

/** One file of a relation-target search reply. */
export interface RelationSearchFile {
	id: string;
	path: string;
	filename: string;
	isDir: boolean;
}

export interface RelationSearchReply {
	state: 'ready' | 'unavailable' | 'notFound';
	files: RelationSearchFile[];
}

export const relationTargetFromSearchFile = (file: RelationSearchFile, workspace: { path: string; workspaceId: string }): RelationTarget => ({
	workspacePath: workspace.path,
	...(workspace.workspaceId ? { targetWorkspaceId: workspace.workspaceId } : {}),
	fileId: file.id,
	filePath: file.path,
	filename: file.filename,
	isDir: file.isDir
});

/** Search results without the current targets and the ones chosen whose save has not come back. */
export function visibleSearchFiles(files: readonly RelationSearchFile[], current: readonly RelationTarget[], chosen: ReadonlySet<string>, workspace: { path: string; workspaceId: string }) {
	const taken = new Set([...current.map(relationTargetIdentity), ...chosen]);
	return files.filter((f) => !taken.has(relationTargetIdentity(relationTargetFromSearchFile(f, workspace))));
}

/** The list with one item moved; the same list when nothing moves. */
export function moveRelationTarget(targets: readonly RelationTarget[], from: number, to: number): RelationTarget[] {
	const next = [...targets];
	if (from < 0 || from >= next.length || to < 0 || to >= next.length || from === to) return next;
	const [item] = next.splice(from, 1);
	next.splice(to, 0, item);
	return next;
}

export const sameRelationTargetOrder = (a: readonly RelationTarget[], b: readonly RelationTarget[]) =>
	a.length === b.length && a.every((t, i) => relationTargetIdentity(t) === relationTargetIdentity(b[i]));

/** The picker's message when it shows no items. */
export function relationPickerEmptyMessage(state: RelationSearchReply['state'] | null, query: string): string {
	if (state === 'unavailable') return 'Target workspace is unavailable';
	if (state === 'notFound') return 'Target workspace was not found';
	return query.trim() ? 'No matching items' : 'No items available';
}

/** The picker's place: 4 px below the trigger, above it when it would come within 8 px of the bottom, 8 px inside horizontally. */
export function relationPickerPosition(
	trigger: { left: number; top: number; bottom: number },
	panel: { width: number; height: number },
	viewport: { width: number; height: number }
): { left: number; top: number } {
	const below = trigger.bottom + 4;
	const top = below + panel.height > viewport.height - 8 ? Math.max(8, trigger.top - 4 - panel.height) : below;
	const left = Math.min(Math.max(8, trigger.left), Math.max(8, viewport.width - 8 - panel.width));
	return { left, top };
}
