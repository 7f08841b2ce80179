// Host-side stand-ins for the providers a plug-in's frame described: their work runs in the frame.
// Synchronous members answer from the memo the frame fills; components draw in frames of their own.
import type {
	CommandProvider,
	FileBrowserViewProvider,
	FileFacts,
	MetadataAPI,
	MetadataProvider,
	ModuleProvider,
	PluginComponentRuntime,
	PluginProvider,
	PreviewProvider,
	PreviewSession,
	PreviewToolbarEditorState,
	ViewColumnDefinition
} from '../types';
import type { Command, CommandContext } from '$lib/app/commands/types';
import { openRealmFrame, type RealmCallHandler, type RealmFrame, type RealmProviderDescription } from './plugin-realm';
import { SyncMemo, type SyncRequest } from './sync-memo.svelte';
import PluginFrameSurface from './PluginFrameSurface.svelte';

export interface ProxyTarget {
	realm: RealmFrame;
	/** Whose frame this is: its metadata reads are its own. */
	pluginId?: string;
	code: string;
	styles?: string;
	onCall: RealmCallHandler;
	/** Drops a file's cached metadata, once the frame said its provider handles it. */
	invalidateMetadata?: (path: string) => void;
	/** Calls `listener` when the plug-in opens a dialog; answers the unsubscribe. */
	onDialog?: (listener: () => void) => () => void;
	/** The window's preferences a frame may read at once. */
	appSettings?: () => object | undefined;
	/** Shows a failure of a command that already handed over to its dialog. */
	reportFailure?: (error: unknown, label: string) => void;
}

/** What the frame described of a provider beyond the common fields. */
interface Described extends RealmProviderDescription {
	priority?: number;
	extensions?: string[];
	mimeTypes?: string[];
	categories?: string[];
	hasCanHandle?: boolean;
	surface?: boolean;
	thumbnail?: boolean;
	destinations?: { pageTab?: boolean; embed?: boolean };
	overridesDoubleClick?: boolean;
	hasIsEditable?: boolean;
	toolbar?: boolean;
	hasCreateSession?: boolean;
	schema?: MetadataProvider['schema'];
	columnPolicy?: MetadataProvider['columnPolicy'];
	hasFilterOptions?: boolean;
	collectionOnly?: boolean;
	defaultItemSizePreset?: FileBrowserViewProvider['defaultItemSizePreset'];
	columns?: (Omit<ViewColumnDefinition, 'getValue'> & { hasGetValue?: boolean })[];
	defaultState?: unknown;
	tabCallbacks?: string[];
	commands?: (NonNullable<RealmProviderDescription['commands']>[number] & { contextKeys?: string[]; hasWhen?: boolean; hasDisabled?: boolean })[];
}

/** The facts of a file a frame is given: plain values only. */
export function plainEntry(entry: FileFacts | null | undefined): Record<string, unknown> | null {
	if (!entry) return null;
	const { name, path, is_dir, is_file, size, modified, created, mimeType, category } = entry;
	return { name, path, is_dir, is_file, size, modified, created, mimeType, category };
}

const SELECTION_SHOWN = 100;

/** A command context as a frame sees it: the pane itself stays in the host. */
export function plainContext(ctx: CommandContext | undefined): Record<string, unknown> {
	if (!ctx) return {};
	const selected = ctx.selectedFiles ?? [];
	return {
		currentPath: ctx.currentPath,
		isWorkspace: ctx.isWorkspace,
		hasPropertySchema: ctx.hasPropertySchema,
		activeContextKeys: [...(ctx.activeContextKeys ?? [])],
		selectedCount: selected.length,
		selectedFiles: selected.slice(0, SELECTION_SHOWN).map((f) => plainEntry(f as unknown as FileFacts)),
		targetFile: plainEntry(ctx.targetFile as unknown as FileFacts | null)
	};
}

/** One frame's providers and the memo of their synchronous answers. */
export interface ProxiedProviders {
	providers: PluginProvider[];
	memo: SyncMemo;
	/** Takes an editor state the plug-in's own frame reports for one of its live sessions; anything else is ignored. */
	sessionEditor(sessionId: unknown, state: unknown): void;
}

/** The plug-in's live sessions, by session id: the provider that made each. */
type LiveSessions = Map<string, string>;

export function proxyProviders(target: ProxyTarget): ProxiedProviders {
	const memo = new SyncMemo(
		(_key, request) => target.realm.channel.request('sync', { ...request }),
		(request, value) => {
			// A file the frame now claims gets its metadata extracted again.
			if (request.member === 'canHandle' && value === true && target.invalidateMetadata) {
				const entry = request.args[0] as { path?: unknown } | null;
				if (typeof entry?.path === 'string') target.invalidateMetadata(entry.path);
			}
		}
	);
	const live: LiveSessions = new Map();
	const out: PluginProvider[] = [];
	for (const p of target.realm.definition.providers as Described[]) {
		if (p.type === 'command') out.push(commandProxy(p, target, memo));
		else if (p.type === 'module') out.push(moduleProxy(p, memo));
		else if (p.type === 'preview') out.push(previewProxy(p, target, memo, live));
		else if (p.type === 'metadata') out.push(metadataProxy(p, target, memo));
		else if (p.type === 'view') out.push(viewProxy(p, target, memo));
	}
	return {
		providers: out,
		memo,
		sessionEditor(sessionId, state) {
			const providerId = typeof sessionId === 'string' ? live.get(sessionId) : undefined;
			if (providerId) memo.set(editorRequest(providerId, sessionId as string), state ?? null);
		}
	};
}

const ask = (memo: SyncMemo, request: SyncRequest, neutral: unknown) => memo.answer(request, neutral);

function commandProxy(p: Described, target: ProxyTarget, memo: SyncMemo): CommandProvider {
	return {
		type: 'command',
		id: p.id,
		name: p.name,
		commands: (p.commands ?? []).map((c): Command => {
			const command: Command = {
				id: c.id,
				label: c.label,
				description: c.description,
				icon: c.icon,
				category: c.category,
				contextKeys: c.contextKeys as Command['contextKeys'],
				// The frame checks `when` and `disabled` itself before it runs the action.
				action: (ctx) => runCommand(target, c.label, target.realm.channel.request('command', { providerId: p.id, commandId: c.id, context: plainContext(ctx) }))
			};
			if (c.hasWhen)
				command.when = (ctx) => ask(memo, { providerId: p.id, member: 'when', commandId: c.id, args: [plainContext(ctx)] }, true) === true;
			if (c.hasDisabled)
				command.disabled = (ctx) =>
					ask(memo, { providerId: p.id, member: 'disabled', commandId: c.id, args: [plainContext(ctx)] }, false) === true;
			return command;
		})
	} as CommandProvider;
}

/**
 * A frame's command counts as done once it opens a dialog, so whatever started it (the command bar)
 * steps aside for the dialog; a later failure is shown on its own.
 */
function runCommand(target: ProxyTarget, label: string, run: Promise<unknown>): Promise<unknown> {
	return new Promise((resolve, reject) => {
		let handedOver = false;
		const off = target.onDialog?.(() => {
			handedOver = true;
			resolve(undefined);
		});
		run.then(
			(value) => {
				off?.();
				resolve(value);
			},
			(err) => {
				off?.();
				if (handedOver) target.reportFailure?.(err, label);
				else reject(err);
			}
		);
	});
}

/** Stands for a frame-drawn component; the bundle runtime below draws it. */
const FRAME_COMPONENT = Object.freeze({ frameSurface: true });

function moduleProxy(p: Described, memo: SyncMemo): ModuleProvider {
	const tab = (member: string, state: unknown, neutral: unknown) =>
		ask(memo, { providerId: p.id, member, args: [state ?? null] }, neutral);
	const has = (member: string) => p.tabCallbacks?.includes(member) === true;
	const provider: ModuleProvider = {
		type: 'module',
		id: p.id,
		name: p.name,
		icon: p.icon,
		allowedPositions: p.allowedPositions as ModuleProvider['allowedPositions'],
		defaultPosition: (p.defaultPosition ?? 'right') as ModuleProvider['defaultPosition'],
		allowMultiple: p.allowMultiple,
		component: p.component ? (FRAME_COMPONENT as never) : undefined
	};
	if (p.defaultState !== undefined) provider.getDefaultState = () => structuredClone(p.defaultState);
	if (has('getTabTitle')) provider.getTabTitle = (state) => String(tab('getTabTitle', state, p.name) ?? p.name);
	if (has('getTabIcon')) provider.getTabIcon = (state) => (tab('getTabIcon', state, p.icon) as string | undefined) ?? p.icon;
	if (has('getCenterTabIdentity')) provider.getCenterTabIdentity = (state) => (tab('getCenterTabIdentity', state, null) as string | null) ?? null;
	if (has('canReplaceCenterTab')) provider.canReplaceCenterTab = (state) => tab('canReplaceCenterTab', state, false) === true;
	return provider;
}

function previewProxy(p: Described, target: ProxyTarget, memo: SyncMemo, live: LiveSessions): PreviewProvider {
	const provider: PreviewProvider = {
		type: 'preview',
		id: p.id,
		name: p.name,
		priority: p.priority,
		extensions: p.extensions,
		mimeTypes: p.mimeTypes,
		categories: p.categories,
		destinations: p.destinations,
		overridesDoubleClick: p.overridesDoubleClick
	};
	// Neutral until the frame answers: the file is not handled, not editable.
	if (p.hasCanHandle)
		provider.canHandle = (entry) => ask(memo, { providerId: p.id, member: 'canHandle', args: [plainEntry(entry)] }, false) === true;
	if (p.hasIsEditable)
		provider.isEditable = (file) => ask(memo, { providerId: p.id, member: 'isEditable', args: [plainEntry(file)] }, false) === true;
	// With a session, the surface and toolbar draw once it exists, so the plug-in always gets it.
	const sessionReady = (props: Record<string, unknown>) => !p.hasCreateSession || sessionIdOf(props.session) !== null;
	if (p.surface)
		provider.surface = frameComponent(target, p.id, 'surface', (props) =>
			sessionReady(props)
				? {
						file: plainEntry(props.file as FileFacts),
						destination: props.destination ?? null,
						embedded: props.embedded === true,
						sessionId: sessionIdOf(props.session)
					}
				: null
		) as never;
	if (p.thumbnail)
		provider.thumbnail = frameComponent(target, p.id, 'thumbnail', (props) => ({
			file: plainEntry(props.file as FileFacts),
			size: typeof props.size === 'number' ? props.size : null,
			generatedSize: typeof props.generatedSize === 'number' ? props.generatedSize : null,
			quality: typeof props.quality === 'number' ? props.quality : null
		})) as never;
	if (p.toolbar)
		provider.toolbar = frameComponent(target, p.id, 'toolbar', (props) =>
			sessionReady(props)
				? { file: plainEntry(props.file as FileFacts), destination: props.destination ?? null, sessionId: sessionIdOf(props.session) }
				: null
		) as never;
	if (p.hasCreateSession) provider.createSession = ({ file }) => frameSession(target, memo, live, p.id, file);
	return provider;
}

const SESSION_ID = Symbol('frame session');
let sessions = 0;

const sessionIdOf = (session: unknown): string | null =>
	session && typeof session === 'object' ? ((session as { [SESSION_ID]?: string })[SESSION_ID] ?? null) : null;

/**
 * A preview session kept in the plug-in's own frame, one per provider and file; the host's stand-in
 * forwards its lifecycle there, and the frames that draw the file reach it by its id.
 */
async function frameSession(target: ProxyTarget, memo: SyncMemo, live: LiveSessions, providerId: string, file: FileFacts): Promise<PreviewSession> {
	const sessionId = `session-${++sessions}`;
	const made = await target.realm.channel.request<{ retainOnRelease?: boolean; relocate?: boolean; dispose?: boolean }>('createSession', {
		providerId,
		sessionId,
		file: plainEntry(file)
	});
	const session: PreviewSession & { [SESSION_ID]: string } = { [SESSION_ID]: sessionId };
	// Neutral until the frame answers: released like a session that keeps nothing.
	if (made?.retainOnRelease)
		session.retainOnRelease = () => ask(memo, { providerId, member: 'retainOnRelease', args: [sessionId] }, false) === true;
	if (made?.relocate)
		session.relocate = async (oldPath, newPath) => {
			await target.realm.channel.request('relocateSession', { sessionId, oldPath, newPath });
		};
	session.dispose = async () => {
		live.delete(sessionId);
		await target.realm.channel.request('disposeSession', { sessionId });
	};
	live.set(sessionId, providerId);
	// The save and revert controls follow what the frame's session last reported; none until it did.
	const editors = new WeakMap<object, PreviewToolbarEditorState>();
	const request = editorRequest(providerId, sessionId);
	const act = async (action: string) => {
		const reply = await target.realm.channel.request<{ result?: unknown; editor?: unknown } | null>('sessionEditor', { sessionId, action });
		if (live.has(sessionId)) memo.set(request, reply?.editor ?? null);
		return reply?.result;
	};
	Object.defineProperty(session, 'editor', {
		enumerable: true,
		get: () => {
			// A disposed session has no controls, whatever its frame said last.
			const shown = live.has(sessionId) ? memo.answer<unknown>(request, null) : null;
			if (!shown || typeof shown !== 'object') return undefined;
			let editor = editors.get(shown);
			if (!editor) editors.set(shown, (editor = frameEditor(shown as EditorReport, act)));
			return editor;
		}
	});
	return session;
}

const editorRequest = (providerId: string, sessionId: string): SyncRequest => ({ providerId, member: 'editor', args: [sessionId] });

/** A session's editor state as its frame reports it: plain values, and which actions it has. */
interface EditorReport {
	isDirty?: unknown;
	autosave?: unknown;
	saving?: unknown;
	hasRevert?: unknown;
	hasFinalize?: unknown;
	history?: { canUndo?: unknown; canRedo?: unknown } | null;
	saveLabel?: unknown;
	saveSavingLabel?: unknown;
	revertLabel?: unknown;
	revertTitle?: unknown;
	revertIcon?: unknown;
	revertRequiresDirty?: unknown;
	dirtyLabel?: unknown;
	showDirtyIndicator?: unknown;
}

const LABELS = ['saveLabel', 'saveSavingLabel', 'revertLabel', 'revertTitle', 'dirtyLabel'] as const;

/** The host's editor state for a frame's session: its actions run in the frame. */
function frameEditor(report: EditorReport, act: (action: string) => Promise<unknown>): PreviewToolbarEditorState {
	const editor: PreviewToolbarEditorState = {
		isDirty: report.isDirty === true,
		autosave: report.autosave === true,
		saving: report.saving === true,
		onSave: () => act('save')
	};
	if (report.hasRevert === true) editor.onRevert = () => act('revert');
	if (report.hasFinalize === true) editor.onFinalize = async () => (await act('finalize')) !== false;
	const history = report.history;
	if (history && typeof history === 'object') {
		const canUndo = history.canUndo === true;
		const canRedo = history.canRedo === true;
		const step = (action: string, can: boolean) => {
			if (can) void act(action).catch((err) => console.error(`Plugin editor ${action} failed`, err));
			return can;
		};
		editor.history = { canUndo, canRedo, undo: () => step('undo', canUndo), redo: () => step('redo', canRedo) };
	}
	for (const key of LABELS) if (typeof report[key] === 'string') editor[key] = report[key] as string;
	if (typeof report.revertIcon === 'string' || report.revertIcon === null) editor.revertIcon = report.revertIcon;
	if (typeof report.revertRequiresDirty === 'boolean') editor.revertRequiresDirty = report.revertRequiresDirty;
	if (typeof report.showDirtyIndicator === 'boolean') editor.showDirtyIndicator = report.showDirtyIndicator;
	return editor;
}

function metadataProxy(p: Described, target: ProxyTarget, memo: SyncMemo): MetadataProvider {
	const provider: MetadataProvider = {
		type: 'metadata',
		id: p.id,
		name: p.name,
		priority: p.priority,
		extensions: p.extensions,
		mimeTypes: p.mimeTypes,
		categories: p.categories,
		schema: p.schema,
		columnPolicy: p.columnPolicy,
		extract: (entry, raw, api) =>
			withReads(target, api, (handle) => target.realm.channel.request('extract', { providerId: p.id, entry: plainEntry(entry), raw, handle }))
	};
	if (p.hasCanHandle)
		provider.canHandle = (entry) => ask(memo, { providerId: p.id, member: 'canHandle', args: [plainEntry(entry)] }, false) === true;
	if (p.hasFilterOptions)
		provider.getFilterValueOptions = (fieldKey, api) =>
			withReads(target, api, (handle) => target.realm.channel.request('filterOptions', { providerId: p.id, fieldKey, handle }));
	return provider;
}

function viewProxy(p: Described, target: ProxyTarget, memo: SyncMemo): FileBrowserViewProvider {
	return {
		type: 'view',
		id: p.id,
		name: p.name,
		priority: typeof p.priority === 'number' ? p.priority : 0,
		icon: p.icon,
		collectionOnly: p.collectionOnly,
		defaultItemSizePreset: p.defaultItemSizePreset,
		columns: p.columns?.map(({ hasGetValue, ...column }) => ({
			...column,
			getValue: hasGetValue
				? (entry: FileFacts) => ask(memo, { providerId: p.id, member: 'getValue', columnId: column.id, args: [plainEntry(entry)] }, undefined)
				: undefined
		})),
		component: p.component ? (frameViewComponent(target, p.id) as never) : undefined
	};
}

// Reads a metadata provider's frame makes during one extraction: per plug-in, by an unguessable handle.
const reads = new Map<string, Map<string, MetadataAPI>>();

async function withReads<T>(target: ProxyTarget, api: MetadataAPI, run: (handle: string) => Promise<T>): Promise<T> {
	const owner = target.pluginId ?? '';
	const handle = crypto.randomUUID();
	let own = reads.get(owner);
	if (!own) reads.set(owner, (own = new Map()));
	own.set(handle, api);
	try {
		return await run(handle);
	} finally {
		own.delete(handle);
		if (own.size === 0 && reads.get(owner) === own) reads.delete(owner);
	}
}

/** A frame's `metadata.readFile` and `metadata.readTextFile`, reaching only the file its own plug-in is extracting. */
export function metadataRead(pluginId: string, member: string, handle: unknown): Promise<unknown> {
	const api = typeof handle === 'string' ? reads.get(pluginId)?.get(handle) : undefined;
	if (!api) return Promise.reject(new Error('Metadata content reads are available only during extraction'));
	return member === 'metadata.readFile' ? api.readFile() : api.readTextFile();
}

type PropsOf = (props: Record<string, unknown>) => Record<string, unknown> | null;

let surfaces = 0;

/** How a slot's frame sits in its host: a toolbar takes its content's size, the others fill their place. */
const FRAME_STYLE: Record<string, string> = {
	toolbar: 'border:0;width:0;height:28px;display:block;background:transparent',
	thumbnail: 'border:0;width:100%;height:100%;display:block;background:transparent',
	surface: 'border:0;width:100%;height:100%;min-height:120px;display:block;background:transparent',
	component: 'border:0;width:100%;height:100%;min-height:120px;display:block;background:transparent'
};

/** The largest a toolbar frame grows to, whatever its content asks. */
const TOOLBAR_MAX = { width: 480, height: 40 };

/** Opens a frame of the plug-in in `host` and mounts one of its components there. */
function mountInFrame(
	target: Omit<ProxyTarget, 'realm'>,
	host: HTMLElement,
	providerId: string,
	slot: string,
	props: Record<string, unknown>,
	hostProps: () => Record<string, unknown> = () => ({})
) {
	const surfaceId = `surface-${++surfaces}`;
	const state = { frame: null as RealmFrame | null, gone: false };
	// A toolbar's frame reports its content's size, a tile picture its natural size; nothing else of it is asked here.
	const onCall: RealmCallHandler = (member, args, from) => {
		if (member === 'thumbnail.size') {
			const [width, height] = args;
			const report = hostProps().onIntrinsicDimensions;
			const valid = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v) && v > 0;
			if (slot === 'thumbnail' && typeof report === 'function' && valid(width) && valid(height)) report(width, height);
			return Promise.resolve(null);
		}
		if (member !== 'surface.size') return target.onCall(member, args, from);
		const [width, height] = args.map((v) => (typeof v === 'number' && Number.isFinite(v) ? Math.max(0, Math.ceil(v)) : 0));
		if (slot === 'toolbar' && state.frame) {
			state.frame.frame.style.width = `${Math.min(width, TOOLBAR_MAX.width)}px`;
			state.frame.frame.style.height = `${Math.min(height, TOOLBAR_MAX.height)}px`;
		}
		return Promise.resolve(null);
	};
	// The props the frame shows, and a draw with newer ones waiting for the frame or the draw before it.
	let shown = props;
	let drawing: Promise<unknown> = Promise.resolve();
	const draw = (frame: RealmFrame, t: 'mount' | 'update', given: Record<string, unknown>) => {
		drawing = drawing
			.then(() => (state.gone ? null : frame.channel.request(t, { providerId, surfaceId, slot, props: given })))
			.catch((err) => console.error(`Plugin surface failed for "${providerId}"`, err));
		return drawing;
	};
	void openRealmFrame(host, target.code, onCall, { styles: target.styles, title: providerId, appSettings: target.appSettings }).then(
		async (frame) => {
			if (state.gone) return frame.dispose();
			state.frame = frame;
			frame.frame.classList.add('plugin-frame-surface');
			frame.frame.dataset.provider = providerId;
			frame.frame.dataset.slot = slot;
			frame.frame.style.cssText = FRAME_STYLE[slot] ?? FRAME_STYLE.component;
			await draw(frame, 'mount', shown);
		},
		(err) => console.error(`Plugin surface failed for "${providerId}"`, err)
	);
	return {
		/** The same frame draws the component again with these props (before it opened: it starts with them). */
		update(next: Record<string, unknown>) {
			shown = next;
			if (state.frame) void draw(state.frame, 'update', next);
		},
		destroy() {
			state.gone = true;
			state.frame?.dispose();
		}
	};
}

/**
 * A component of the host's own kind that draws one of the plug-in's components in a frame: it is
 * handed its frame mount and the plain values the frame gets beside the host's props.
 */
function frameComponent(target: ProxyTarget, providerId: string, slot: string, frameProps: PropsOf) {
	const mountFrame = (host: HTMLElement, props: Record<string, unknown>, hostProps?: () => Record<string, unknown>) =>
		mountInFrame(target, host, providerId, slot, props, hostProps);
	return (anchor: unknown, props: Record<string, unknown>) => {
		const given = new Proxy(props, {
			get: (t, key) => (key === 'mountFrame' ? mountFrame : key === 'frameProps' ? frameProps : Reflect.get(t, key)),
			has: (t, key) => key === 'mountFrame' || key === 'frameProps' || Reflect.has(t, key),
			ownKeys: (t) => [...new Set([...Reflect.ownKeys(t), 'mountFrame', 'frameProps'])],
			getOwnPropertyDescriptor: (t, key) =>
				key === 'mountFrame' || key === 'frameProps'
					? { configurable: true, enumerable: true, value: key === 'mountFrame' ? mountFrame : frameProps }
					: Reflect.getOwnPropertyDescriptor(t, key)
		});
		return (PluginFrameSurface as unknown as (anchor: unknown, props: unknown) => unknown)(anchor, given);
	};
}

/** A view gets the pane's folder and its listed entries. */
function frameViewComponent(target: ProxyTarget, providerId: string) {
	return frameComponent(target, providerId, 'component', (props) => {
		const explorer = props.explorer as { viewManager?: { displayOrderFiles?: readonly unknown[] }; currentPath?: () => string } | undefined;
		return {
			entries: (explorer?.viewManager?.displayOrderFiles ?? []).map((f) => plainEntry(f as FileFacts)),
			currentPath: explorer?.currentPath?.() ?? null
		};
	});
}

/** Draws each of the plug-in's surfaces in a frame of its own (a `PluginFrameSurface`). */
export function frameSurfaceRuntime(target: Omit<ProxyTarget, 'realm'>, providerFor: (target: HTMLElement) => string | undefined): PluginComponentRuntime {
	return {
		mount: (_component: unknown, element: unknown, props: unknown) => {
			const host = element as HTMLElement;
			const providerId = providerFor(host) ?? String((props as { moduleInstance?: { type?: string } })?.moduleInstance?.type ?? '');
			return mountInFrame(target, host, providerId, 'component', {});
		},
		unmount: (handle: unknown) => (handle as { destroy(): void }).destroy()
	} as unknown as PluginComponentRuntime;
}
