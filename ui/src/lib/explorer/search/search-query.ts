// The pane search's query: its default, the fields a search keeps, the form sent to the core,
// and how stored queries are normalised, compared and labelled.
import { emptyFilterGroup, normaliseFilterGroup, type FilterGroup, type FilterNode } from '../view-model/filter-tree';
import type { FilterPropertyDef } from '../view-model/filter-service.svelte';

export type SearchTarget = 'filename' | 'content';
export type SearchMode = 'simple' | 'glob' | 'regex';
export type SearchScope = { kind: 'home' } | { kind: 'pane'; recursive: boolean; path?: string } | { kind: 'path'; path: string; recursive: boolean };

export interface SearchQuery {
	text: string;
	target: SearchTarget;
	mode: SearchMode;
	caseSensitive: boolean;
	includeHidden: boolean;
	includeSystem: boolean;
	respectGitignore: boolean;
	scope: SearchScope;
	maxResults: number;
	filterGroup: FilterGroup;
}

export const SEARCH_RESULT_CAP = 1000;
export const SEARCH_DEBOUNCE_MS = 200;

/** The kind labels the core gives files. */
export const SEARCH_KIND_OPTIONS = ['Folder', 'Image', 'Video', 'Audio', 'Document', 'Plain text', 'Code', 'Archive', 'Unknown'];

/** The only fields a search's conditions may name. */
export function searchFields(globalTags: readonly { id: string; value: string }[] = []): FilterPropertyDef[] {
	return [
		{ id: 'name', type: 'text', label: 'Name' },
		{ id: 'extension', type: 'text', label: 'Extension' },
		{ id: 'type', type: 'select', label: 'Kind', options: SEARCH_KIND_OPTIONS.map((k) => ({ id: k, value: k })) },
		{ id: 'size', type: 'number', label: 'Size' },
		{ id: 'created', type: 'date', label: 'Created' },
		{ id: 'modified', type: 'date', label: 'Modified' },
		{ id: 'tags', type: 'tags', label: 'Tags', options: globalTags.map((t) => ({ id: t.id, value: t.value })) },
		{ id: 'rating', type: 'rating', label: 'Rating' },
		{ id: 'calendar', type: 'date', label: 'Calendar' }
	];
}

export const SEARCH_FIELD_IDS: ReadonlySet<string> = new Set(searchFields().map((f) => f.id));

export function defaultSearchQuery(panePath: string | null | undefined): SearchQuery {
	return {
		text: '',
		target: 'filename',
		mode: 'simple',
		caseSensitive: false,
		includeHidden: false,
		includeSystem: false,
		respectGitignore: true,
		scope: panePath ? { kind: 'pane', recursive: false } : { kind: 'home' },
		maxResults: SEARCH_RESULT_CAP,
		filterGroup: emptyFilterGroup()
	};
}

function limitNodes(nodes: readonly FilterNode[]): FilterNode[] {
	return nodes.flatMap((n): FilterNode[] => {
		if (n.type === 'condition') return SEARCH_FIELD_IDS.has(n.property) ? [n] : [];
		const children = limitNodes(n.children);
		return children.length === 0 ? [] : [{ ...n, children }];
	});
}

/** A filter tree limited to the search fields, without sub-groups left empty. */
export function limitToSearchFields(group: unknown): FilterGroup {
	const tree = normaliseFilterGroup(group);
	return { logic: tree.logic, children: limitNodes(tree.children) };
}

export function hasCriteria(query: Pick<SearchQuery, 'text' | 'filterGroup'>): boolean {
	if (query.text.trim() !== '') return true;
	const any = (nodes: readonly FilterNode[]): boolean => nodes.some((n) => n.type === 'condition' || any(n.children));
	return any(normaliseFilterGroup(query.filterGroup).children);
}

const bool = (v: unknown, fallback: boolean) => (typeof v === 'boolean' ? v : fallback);

function scopeOf(raw: unknown, keepPanePath: boolean): SearchScope {
	const s = raw && typeof raw === 'object' ? (raw as Record<string, unknown>) : {};
	if (s.kind === 'home') return { kind: 'home' };
	if (s.kind === 'path' && typeof s.path === 'string' && s.path) return { kind: 'path', path: s.path, recursive: s.recursive === true };
	const pane: SearchScope = { kind: 'pane', recursive: s.recursive === true };
	if (keepPanePath && typeof s.path === 'string') pane.path = s.path;
	return pane;
}

/** A stored or pasted query in its clean form: known values only, search fields only, no pane path. */
export function normaliseSearchQuery(raw: unknown): SearchQuery {
	const q = raw && typeof raw === 'object' ? (raw as Record<string, unknown>) : {};
	const target: SearchTarget = q.target === 'content' ? 'content' : 'filename';
	let mode: SearchMode = q.mode === 'glob' || q.mode === 'regex' ? q.mode : 'simple';
	if (target === 'content' && mode === 'glob') mode = 'simple';
	const cap = typeof q.maxResults === 'number' && Number.isInteger(q.maxResults) && q.maxResults > 0 ? q.maxResults : SEARCH_RESULT_CAP;
	return {
		text: typeof q.text === 'string' ? q.text : '',
		target,
		mode,
		caseSensitive: bool(q.caseSensitive, false),
		includeHidden: bool(q.includeHidden, false),
		includeSystem: bool(q.includeSystem, false),
		respectGitignore: bool(q.respectGitignore, true),
		scope: scopeOf(q.scope, false),
		maxResults: cap,
		filterGroup: limitToSearchFields(q.filterGroup)
	};
}

/** The query as `search_files_cmd` takes it; null when a pane scope has no folder to search. */
export function wireSearchQuery(query: SearchQuery, panePath: string | null | undefined): Record<string, unknown> | null {
	let scope: Record<string, unknown>;
	if (query.scope.kind === 'pane') {
		if (!panePath) return null;
		scope = { kind: 'pane', path: panePath, recursive: query.scope.recursive };
	} else if (query.scope.kind === 'path') scope = { kind: 'path', path: query.scope.path, recursive: query.scope.recursive };
	else scope = { kind: 'home' };
	return {
		text: query.text,
		target: query.target,
		mode: query.mode,
		caseSensitive: query.caseSensitive,
		includeHidden: query.includeHidden,
		includeSystem: query.includeSystem,
		respectGitignore: query.respectGitignore,
		scope,
		maxResults: query.maxResults,
		filterGroup: limitToSearchFields(query.filterGroup)
	};
}

// Filter node ids are random; two trees are the same search when they match without them.
function treeWithoutIds(group: FilterGroup): unknown {
	const node = (n: FilterNode): unknown =>
		n.type === 'group' ? { type: 'group', logic: n.logic, children: n.children.map(node) } : { ...n, id: undefined };
	return { logic: group.logic, children: group.children.map(node) };
}

function matchKey(raw: unknown): string {
	const q = normaliseSearchQuery(raw);
	const scope =
		q.scope.kind === 'pane' ? { kind: 'pane', recursive: q.scope.recursive } : q.scope.kind === 'home' ? { kind: 'home' } : { kind: 'path', path: q.scope.path, recursive: q.scope.recursive };
	return JSON.stringify([q.text.trim(), q.target, q.mode, q.caseSensitive, scope, q.includeHidden, q.includeSystem, q.respectGitignore, q.maxResults, treeWithoutIds(q.filterGroup)]);
}

export function savedSearchQueriesMatch(a: unknown, b: unknown): boolean {
	return matchKey(a) === matchKey(b);
}

/** A query's label for tooltips: its text, else its number of filters, else "Empty query". */
export function formatSavedSearchQueryLabel(query: unknown): string {
	const q = normaliseSearchQuery(query);
	const text = q.text.trim();
	if (text) return text;
	const count = q.filterGroup.children.length;
	if (count > 0) return `${count} ${count === 1 ? 'filter' : 'filters'}`;
	return 'Empty query';
}
