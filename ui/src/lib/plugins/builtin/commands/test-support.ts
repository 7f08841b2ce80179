// Fakes for the built-in command tests: a host, a pane and a small command source.
import { vi } from 'vitest';
import { isParentEntry, makeFileEntry, type FileEntry } from '$lib/explorer/file-entry';
import type { CommandSource } from '$lib/app/menus/command-source';
import type { FavoriteItem } from '$lib/session/session-record';
import { FavoritesManager } from '$lib/explorer/favorites/favorites-manager.svelte';
import type { BuiltinCommandHost, CommandPane, RatingsAndTags } from './host';
import type { BuiltinCommand, BuiltinCommandContext, BuiltinCommandProvider } from './types';

export const file = (name: string, dir = '/t') => makeFileEntry(name, `${dir}/${name}`);
export const folder = (name: string, dir = '/t') => makeFileEntry(name, `${dir}/${name}`, { is_dir: true });
export const parentRow = () => makeFileEntry('..', '/', { is_dir: true });

export interface FakePane extends CommandPane {
	files: FileEntry[];
	view: {
		viewMode: string;
		sortedFiles: FileEntry[];
		selectedPaths: string[];
		selectedFile: FileEntry | null;
		selectAll: (files: readonly FileEntry[]) => void;
		clearSelection: () => void;
		replaceSelectedPath: (a: string, b: string) => void;
		removeSelectedPath: (p: string) => void;
	};
	refreshes: number;
	history: { back: boolean; forward: boolean };
}

export function fakePane(files: FileEntry[], options: { path?: string; back?: boolean; forward?: boolean } = {}): FakePane {
	const view: FakePane['view'] = {
		viewMode: 'details',
		sortedFiles: files,
		selectedPaths: [],
		selectedFile: null,
		selectAll: (list) => (view.selectedPaths = list.map((f) => f.path)),
		clearSelection: () => {
			view.selectedPaths = [];
			view.selectedFile = null;
		},
		replaceSelectedPath: (a, b) => (view.selectedPaths = view.selectedPaths.map((p) => (p === a ? b : p))),
		removeSelectedPath: (p) => (view.selectedPaths = view.selectedPaths.filter((q) => q !== p))
	};
	const history = { back: options.back ?? false, forward: options.forward ?? false };
	const pane: FakePane = {
		id: 'pane-1',
		currentPath: options.path ?? '/t',
		files,
		view,
		refreshes: 0,
		history,
		navigation: {
			get currentPath() {
				return pane.currentPath;
			},
			get canBack() {
				return history.back;
			},
			get canForward() {
				return history.forward;
			},
			navigateTo: vi.fn(async (path: string) => {
				(pane as { currentPath: string }).currentPath = path;
			}),
			back: vi.fn(async () => {}),
			forward: vi.fn(async () => {})
		},
		explorer: {
			viewManager: view,
			refresh: async () => {
				pane.refreshes++;
			}
		},
		openNewFolderModal: vi.fn(async () => undefined),
		openNewFileModal: vi.fn(async () => undefined)
	};
	return pane;
}

/** Ratings and tags kept in maps, as the Workspace manager would answer them. */
export function fakeWorkspace(ratings: Record<string, number> = {}, tags: Record<string, string[]> = {}): RatingsAndTags & {
	ratings: Record<string, number>;
	tags: Record<string, string[]>;
} {
	return {
		ratings,
		tags,
		getRating: (p) => ratings[p] ?? 0,
		setRating: (p, r) => void (r > 0 ? (ratings[p] = r) : delete ratings[p]),
		getTagNames: (p) => tags[p] ?? [],
		setTagNames: (p, t) => void (t.length ? (tags[p] = t) : delete tags[p])
	};
}

export interface FakeHost extends BuiltinCommandHost {
	events: { id: string; payload: unknown }[];
	calls: { name: string; args?: Record<string, unknown> }[];
	errors: string[];
	answers: { prompt: string | null; confirm: boolean };
	replies: Record<string, unknown>;
	favoriteItems: FavoriteItem[];
}

export function fakeHost(pane: FakePane | undefined, options: { workspace?: RatingsAndTags } = {}): FakeHost {
	const host: FakeHost = {
		events: [],
		calls: [],
		errors: [],
		answers: { prompt: null, confirm: true },
		replies: {},
		favoriteItems: [],
		invoke: async <T,>(name: string, args?: Record<string, unknown>) => {
			host.calls.push({ name, args });
			const reply = host.replies[name];
			if (reply instanceof Error) throw reply.message;
			return (typeof reply === 'function' ? reply(args) : reply) as T;
		},
		emit: (id, payload) => host.events.push({ id, payload }),
		dialogs: {
			prompt: vi.fn(async () => host.answers.prompt),
			confirm: vi.fn(async () => host.answers.confirm),
			alert: vi.fn(async () => {})
		},
		toastError: (message) => host.errors.push(message),
		platform: () => 'linux',
		openPath: vi.fn(async () => {}),
		revealItemInDir: vi.fn(async () => {}),
		homePath: () => '/home/ann',
		activePane: () => pane,
		activeTabIsExplorer: () => pane !== undefined,
		workspace: options.workspace,
		refreshWorkspaceFolderSummaries: vi.fn(async () => {}),
		chooseApplication: vi.fn(async () => null)
	};
	// Setting the list starts a manager over it, as a window does with its stored favourites.
	Object.defineProperty(host, 'favoriteItems', {
		get: () => host.favorites?.items ?? [],
		set: (items: FavoriteItem[]) => {
			let stored = items;
			host.favorites = new FavoritesManager({
				store: {
					get favoritesItems() {
						return stored;
					},
					ready: async () => {},
					updateFavoritesItems: async (apply) => (stored = apply(stored))
				},
				invoke: host.invoke,
				systemPaths: () => ({})
			});
			host.favorites.init();
		}
	});
	host.favoriteItems = [];
	return host;
}

function selectionKeys(selected: FileEntry[]): Set<string> {
	const keys = new Set<string>(['always']);
	if (selected.length === 0) return keys;
	keys.add('hasSelection');
	keys.add(selected.length === 1 ? 'hasSingleSelection' : 'hasMultiSelection');
	if (selected.every((f) => f.is_file)) keys.add('selectionIsFile');
	else if (selected.every((f) => f.is_dir)) keys.add('selectionIsDirectory');
	else keys.add('selectionIsMixed');
	return keys;
}

/** A command source over providers with the registry's two availability tiers. */
export function sourceOver(providers: BuiltinCommandProvider[], pane: FakePane | undefined, shortcuts: Record<string, string> = {}): CommandSource {
	const roots = providers.flatMap((p) => p.commands.map((command) => ({ command, providerId: p.id })));
	const names = new Map(providers.map((p) => [p.id, p.name]));
	const keysFor = (ctx: BuiltinCommandContext) => {
		const keys = selectionKeys(ctx.selectedFiles);
		if (pane?.history.back) keys.add('canGoBack');
		if (pane?.history.forward) keys.add('canGoForward');
		return keys;
	};
	const contextForTarget = (p: unknown, target: FileEntry | null, selected: FileEntry[]): BuiltinCommandContext => ({
		pane: p as BuiltinCommandContext['pane'],
		selectedFiles: selected,
		targetFile: target,
		currentPath: (p as FakePane | undefined)?.currentPath ?? '',
		isWorkspace: false,
		hasPropertySchema: false,
		activeContextKeys: new Set()
	});
	const isAvailable = (command: BuiltinCommand, ctx: BuiltinCommandContext) => {
		const required = command.contextKeys ?? [];
		if (required.length > 0 && !required.includes('always')) {
			const keys = keysFor(ctx);
			if (!required.every((k) => keys.has(k))) return false;
		}
		return command.when ? command.when(ctx) : true;
	};
	return {
		rootRegistrations: () => roots,
		providerName: (id) => names.get(id) ?? id,
		contextForTarget,
		contextFor: (p) => {
			const fp = p as FakePane | undefined;
			const selected = fp ? fp.files.filter((f) => fp.view.selectedPaths.includes(f.path)) : [];
			return contextForTarget(p, selected[0] ?? null, selected);
		},
		isAvailable,
		presentation: () => ({}),
		shortcutDisplay: (id) => shortcuts[id] ?? null,
		executeWithContext: async (id, ctx) => {
			const command = roots.find((r) => r.command.id === id)?.command;
			if (!command || !isAvailable(command, ctx) || command.disabled?.(ctx)) return false;
			await command.action(ctx);
			return true;
		}
	};
}

export const withoutParent = (files: FileEntry[]) => files.filter((f) => !isParentEntry(f));
