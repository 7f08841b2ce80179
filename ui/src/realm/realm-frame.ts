// Runs inside a plug-in's sandboxed frame: takes the host's port, imports the plug-in's verified
// code from a blob address, and answers the host's calls. Everything the plug-in asks of the host
// goes through the port; the frame has no other way out.

import { getBasename, getDirname, getExtension, joinPath } from '../lib/plugins/api/path-names';

// No way off the machine through WebRTC: Chromium honours no policy directive for it, so its
// interfaces go before any plug-in code runs (a blank frame nested in this opaque origin cannot
// hand fresh ones back).
for (const name of Object.getOwnPropertyNames(globalThis)) if (/^(webkit)?RTC/.test(name)) delete (globalThis as Record<string, unknown>)[name];

// The interface object's path helpers answer at once, as they do in the host.
export { getBasename, getDirname, getExtension, joinPath };

const LOCAL_MEMBERS: Record<string, (...args: any[]) => unknown> = {
	'files.getBasename': getBasename,
	'files.getDirname': getDirname,
	'files.getExtension': getExtension,
	'files.joinPath': joinPath
};

type Message = { t: string; [key: string]: unknown };

let port: MessagePort | null = null;
let definition: Record<string, any> | null = null;
// The window's preferences a plug-in reads at once: a read-only view the host keeps current.
let currentAppSettings: Record<string, unknown> = {};
const APP_SETTING_KEYS = ['thumbnailsEnabled', 'thumbnailSize', 'thumbnailQuality', 'showHiddenFiles', 'showParentDirectory'];
const appSettingsView: Readonly<Record<string, unknown>> = Object.freeze(
	Object.defineProperties(
		{},
		Object.fromEntries(APP_SETTING_KEYS.map((key) => [key, { enumerable: true, get: () => currentAppSettings[key] }]))
	)
);
let moduleExports: Record<string, any> | null = null;
const pending = new Map<number, { resolve: (v: unknown) => void; reject: (e: Error) => void }>();
let nextId = 1;
const handles = new Map<string, unknown>();

function call(member: string, args: unknown[]): Promise<unknown> {
	const id = nextId++;
	return new Promise((resolve, reject) => {
		pending.set(id, { resolve, reject });
		port!.postMessage({ t: 'call', id, member, args: clean(args) });
	});
}

/** Values handed to the host: functions and other uncloneable parts dropped. */
/** An answer already structured-cloned, posted as it is. */
class Whole {
	constructor(readonly value: unknown) {}
}
const WHOLE = (value: unknown) => new Whole(value);

function clean(value: unknown, depth = 0): unknown {
	if (typeof value === 'function' || typeof value === 'symbol') return undefined;
	if (value === null || typeof value !== 'object' || depth > 32) return value;
	if (value instanceof Uint8Array || value instanceof ArrayBuffer) return value;
	if (Array.isArray(value)) return value.map((v) => clean(v, depth + 1));
	const out: Record<string, unknown> = {};
	for (const [k, v] of Object.entries(value)) {
		const c = clean(v, depth + 1);
		if (c !== undefined) out[k] = c;
	}
	return out;
}

// Event handlers by subscription id; the host hands each event over by that id.
const eventHandlers = new Map<number, (payload: unknown) => unknown>();
let nextSubscription = 1;

function subscribe(member: string, args: unknown[]) {
	const [id, handler] = args;
	if (typeof handler !== 'function') throw new Error('An event subscription needs a handler');
	const subscriptionId = nextSubscription++;
	eventHandlers.set(subscriptionId, member === 'events.once' ? (p) => (eventHandlers.delete(subscriptionId), handler(p)) : (handler as (p: unknown) => unknown));
	const subscribed = call(member, [id, subscriptionId]);
	subscribed.catch(() => eventHandlers.delete(subscriptionId));
	let active = true;
	return {
		subscribed,
		unsubscribe() {
			if (!active) return;
			active = false;
			eventHandlers.delete(subscriptionId);
			void call('events.off', [subscriptionId]).catch(() => {});
		}
	};
}

// Directory watch handlers by watch id; the host hands each change over by that id.
const watchHandlers = new Map<number, (event: unknown) => unknown>();

async function watchDirectory(args: unknown[]) {
	const [path, handler] = args;
	if (typeof handler !== 'function') throw new Error('A directory watch needs a handler');
	const watchId = nextSubscription++;
	watchHandlers.set(watchId, handler as (event: unknown) => unknown);
	try {
		await call('files.watchDirectory', [path, watchId]);
	} catch (err) {
		watchHandlers.delete(watchId);
		throw err;
	}
	let active = true;
	return {
		unsubscribe() {
			if (!active) return;
			active = false;
			watchHandlers.delete(watchId);
			void call('files.unwatch', [watchId]).catch(() => {});
		}
	};
}

/** A folder summary whose signal stays here: its abort reaches the host's walk by the call's id. */
function folderSummary(args: unknown[]) {
	const [path, options] = args;
	const signal = options && typeof options === 'object' ? (options as { signal?: unknown }).signal : undefined;
	if (!(signal instanceof AbortSignal)) return call('files.getFolderSummary', [path]);
	const abortId = nextCallback++;
	const abort = () => void call('files.abortFolderSummary', [abortId]).catch(() => {});
	// Sent after the call, so the host's walk exists when the abort arrives.
	const summary = call('files.getFolderSummary', [path, { abortId }]);
	if (signal.aborted) abort();
	else signal.addEventListener('abort', abort, { once: true });
	return summary.finally(() => signal.removeEventListener('abort', abort));
}

// Database transaction callbacks waiting for the host to open their transaction.
const transactionCallbacks = new Map<number, (tx: unknown) => unknown>();
let nextCallback = 1;

const PANE_ACTIONS: Record<string, string[]> = {
	listing: ['refresh'],
	selection: ['set', 'selectAll', 'clear'],
	navigation: ['navigateTo', 'openPath', 'back', 'forward', 'up']
};

// One copy per pane, kept current by the host; its actions go back to the host by the pane's id.
const paneCopies = new Map<string, Record<string, any>>();

/** Takes the host's newer values into a pane's copy, keeping its section objects and their actions. */
function refreshPane(pane: Record<string, any>, shown: Record<string, any>) {
	for (const [key, value] of Object.entries(shown)) {
		if (key === 'id') continue;
		const section = pane[key];
		if (PANE_ACTIONS[key] && section && value && typeof value === 'object') Object.assign(section, value);
		else pane[key] = value;
	}
}

function paneView(shown: unknown): unknown {
	if (!shown || typeof shown !== 'object') return null;
	const id = String((shown as { id?: unknown }).id);
	let pane = paneCopies.get(id);
	if (!pane) {
		pane = { id };
		for (const [section, names] of Object.entries(PANE_ACTIONS)) {
			pane[section] = {};
			for (const name of names) pane[section][name] = (...args: unknown[]) => call(`explorer.pane.${section}.${name}`, [id, ...args]);
		}
		paneCopies.set(id, pane);
	}
	refreshPane(pane, shown as Record<string, any>);
	return pane;
}

// Prompt checks by id; the host's dialog asks the frame to check each confirmed text.
const validators = new Map<number, (value: string) => unknown>();

function prompt(given: unknown): Promise<unknown> {
	const options = given && typeof given === 'object' ? (given as Record<string, unknown>) : {};
	if (typeof options.validate !== 'function') return call('modal.prompt', [options]);
	const validateId = nextCallback++;
	validators.set(validateId, options.validate as (value: string) => unknown);
	return call('modal.prompt', [options, { validateId }]).finally(() => validators.delete(validateId));
}

// Toast actions by id; the host asks the frame to run one when its button is pressed.
const notifyActions = new Map<number, () => unknown>();
const NOTIFY_VARIANTS = new Set(['notify.info', 'notify.success', 'notify.warning', 'notify.error']);

/** A toast: its action stays here, and the handle dismisses it by the id the host answers. */
function notify(member: string, [message, given]: unknown[]): Promise<unknown> {
	const options = given && typeof given === 'object' ? { ...(given as Record<string, unknown>) } : undefined;
	const action = options?.action as { label?: unknown; onAction?: unknown } | undefined;
	if (options && action && typeof action === 'object') {
		if (typeof action.onAction === 'function') {
			const actionId = nextCallback++;
			notifyActions.set(actionId, action.onAction.bind(action) as () => unknown);
			options.action = { label: action.label, actionId };
		} else delete options.action;
	}
	return call(member, options ? [message, options] : [message]).then((shown) => {
		const id = String((shown as { id?: unknown } | null)?.id);
		return { id, dismiss: () => call('notify.dismiss', [id]) };
	});
}

/** The plug-in's interface object: every member path becomes one call to the host. */
function apiProxy(path: string[]): any {
	const target = function () {};
	return new Proxy(target, {
		get(_t, prop) {
			if (typeof prop !== 'string' || prop === 'then') return undefined;
			if (path.length === 0 && prop === 'pluginId') return definition?.id;
			if (path.length === 0 && prop === 'appSettings') return appSettingsView;
			return apiProxy([...path, prop]);
		},
		apply(_t, _this, args) {
			const member = path.join('.');
			const local = LOCAL_MEMBERS[member];
			if (local) return local(...args);
			if (member === 'events.on' || member === 'events.once') return subscribe(member, args);
			if (member === 'explorer.getActivePane' || member === 'explorer.getPane') return call(member, args).then(paneView);
			if (member === 'modal.prompt') return prompt(args[0]);
			if (NOTIFY_VARIANTS.has(member)) return notify(member, args);
			if (member === 'files.watchDirectory') return watchDirectory(args);
			if (member === 'files.getFolderSummary') return folderSummary(args);
			if (member === 'database.transaction') {
				if (typeof args[0] !== 'function') return Promise.reject(new Error('A transaction needs a callback'));
				const callbackId = nextCallback++;
				transactionCallbacks.set(callbackId, args[0]);
				return call(member, [callbackId]).finally(() => transactionCallbacks.delete(callbackId));
			}
			return call(member, args);
		}
	});
}

/** The transaction object a callback or migration step receives: each call names the open transaction. */
function transactionProxy(handle: string) {
	const member = (name: string) => (...args: unknown[]) => call(`tx.${name}`, [handle, ...args]);
	const schema = Object.fromEntries(
		['createTable', 'addColumn', 'renameColumn', 'dropColumn', 'createIndex', 'dropIndex'].map((n) => [n, member(`schema.${n}`)])
	);
	return { schema, query: member('query'), execute: member('execute') };
}

const api = apiProxy([]);

const list = (v: unknown) => (Array.isArray(v) ? v.map(String) : undefined);
const fn = (v: unknown) => typeof v === 'function';

function describeCommand(c: Record<string, any>): Record<string, unknown> {
	return {
		id: String(c.id),
		label: String(c.label),
		description: typeof c.description === 'string' ? c.description : undefined,
		icon: typeof c.icon === 'string' ? c.icon : undefined,
		category: typeof c.category === 'string' ? c.category : undefined,
		contextKeys: list(c.contextKeys),
		hasWhen: fn(c.when),
		hasDisabled: fn(c.disabled),
		renderSnippet: fn(c.renderSnippet)
	};
}

// A failing default state leaves the module without one, as if it declared none.
function defaultStateOf(p: Record<string, any>): unknown {
	try {
		return clean(p.getDefaultState());
	} catch {
		return undefined;
	}
}

function describeProvider(p: Record<string, any>) {
	const base = { type: p.type, id: p.id, name: p.name, icon: typeof p.icon === 'string' ? p.icon : undefined };
	const matching = {
		priority: typeof p.priority === 'number' ? p.priority : undefined,
		extensions: list(p.extensions),
		mimeTypes: list(p.mimeTypes),
		categories: list(p.categories),
		hasCanHandle: fn(p.canHandle)
	};
	if (p.type === 'command') return { ...base, commands: (Array.isArray(p.commands) ? p.commands : []).map(describeCommand) };
	if (p.type === 'module')
		return {
			...base,
			allowedPositions: list(p.allowedPositions),
			defaultPosition: typeof p.defaultPosition === 'string' ? p.defaultPosition : 'right',
			allowMultiple: p.allowMultiple === true,
			component: p.component !== undefined,
			// Synchronous answers the host needs at once: the default state is taken now.
			defaultState: fn(p.getDefaultState) ? defaultStateOf(p) : undefined,
			tabCallbacks: ['getTabTitle', 'getTabIcon', 'getCenterTabIdentity', 'canReplaceCenterTab'].filter((k) => fn(p[k]))
		};
	if (p.type === 'preview')
		return {
			...base,
			...matching,
			surface: p.surface !== undefined,
			thumbnail: p.thumbnail !== undefined,
			toolbar: p.toolbar !== undefined,
			destinations: p.destinations && typeof p.destinations === 'object' ? { pageTab: p.destinations.pageTab === true, embed: p.destinations.embed === true } : undefined,
			overridesDoubleClick: p.overridesDoubleClick === true,
			hasIsEditable: fn(p.isEditable),
			hasCreateSession: fn(p.createSession)
		};
	if (p.type === 'metadata')
		return {
			...base,
			...matching,
			schema: clean(p.schema),
			columnPolicy: clean(p.columnPolicy),
			hasFilterOptions: fn(p.getFilterValueOptions)
		};
	if (p.type === 'view')
		return {
			...base,
			priority: p.priority,
			component: p.component !== undefined,
			collectionOnly: p.collectionOnly === true,
			defaultItemSizePreset: typeof p.defaultItemSizePreset === 'string' ? p.defaultItemSizePreset : undefined,
			columns: (Array.isArray(p.columns) ? p.columns : []).map((c: Record<string, any>) => ({
				id: String(c?.id),
				label: String(c?.label),
				width: typeof c?.width === 'number' ? c.width : undefined,
				minWidth: typeof c?.minWidth === 'number' ? c.minWidth : undefined,
				sortable: c?.sortable === true,
				hasGetValue: fn(c?.getValue)
			}))
		};
	return base;
}

const providerById = (id: unknown) => definition?.providers.find((p: any) => p?.id === id);

// The file tests a provider's canHandle receives, as the host's are.
const fileMatch = {
	matchesExtension: (entry: any, names: string[]) => {
		const dot = String(entry?.name ?? '').lastIndexOf('.');
		if (dot < 0) return false;
		const ext = String(entry.name).slice(dot + 1).toLowerCase();
		return names.some((e) => String(e).toLowerCase() === ext);
	},
	matchesMime: (entry: any, names: string[]) =>
		typeof entry?.mimeType === 'string' && names.some((m) => String(m).toLowerCase() === entry.mimeType.toLowerCase()),
	matchesCategory: (entry: any, names: string[]) => typeof entry?.category === 'string' && names.includes(entry.category)
};

/** Answers one synchronous member for the host's memo. */
function answerSync(message: Message): unknown {
	const provider = providerById(message.providerId);
	if (!provider) throw new Error(`Unknown provider: ${String(message.providerId)}`);
	const args = Array.isArray(message.args) ? message.args : [];
	switch (message.member) {
		case 'canHandle':
			return provider.type === 'preview' ? provider.canHandle?.(args[0], fileMatch) === true : provider.canHandle?.(args[0]) === true;
		case 'isEditable':
			return provider.isEditable?.(args[0]) === true;
		case 'when':
		case 'disabled': {
			const command = findCommand(provider.commands, String(message.commandId));
			return command?.[message.member as string]?.(args[0]) === true;
		}
		case 'getValue': {
			const column = (provider.columns ?? []).find((c: any) => c?.id === message.columnId);
			return column?.getValue?.(args[0]);
		}
		case 'retainOnRelease':
			return previewSessions.get(String(args[0]))?.retainOnRelease?.() === true;
		case 'editor':
			return recordEditor(String(args[0]));
		case 'getTabTitle':
		case 'getTabIcon':
		case 'getCenterTabIdentity':
		case 'canReplaceCenterTab':
			return provider[message.member as string]?.(args[0]);
	}
	throw new Error(`Unknown synchronous member: ${String(message.member)}`);
}

/** The object a metadata provider's extract receives: reads reach only the file the host named. */
function metadataApi(handle: unknown) {
	return new Proxy(api, {
		get(target, prop) {
			if (prop === 'readFile') return () => call('metadata.readFile', [handle]);
			if (prop === 'readTextFile') return () => call('metadata.readTextFile', [handle]);
			return target[prop as string];
		}
	});
}

// Preview sessions this frame's providers made, by the host's session id.
const previewSessions = new Map<string, Record<string, any>>();

/** What a session is asked from another frame: only its own functions, never the object's built-ins. */
function sessionMember(session: Record<string, any> | undefined, member: unknown): ((...a: unknown[]) => unknown) | undefined {
	if (!session || typeof member !== 'string' || member in Object.prototype) return undefined;
	const value = session[member];
	return typeof value === 'function' ? value.bind(session) : undefined;
}

const text = (v: unknown) => (typeof v === 'string' ? v : undefined);
const flag = (v: unknown) => (typeof v === 'boolean' ? v : undefined);

/** A session's editor state as plain values for the host's save and revert controls; null without one. */
function editorSnapshot(session: Record<string, any> | undefined): Record<string, unknown> | null {
	const editor = session?.editor;
	if (!editor || typeof editor !== 'object' || !fn(editor.onSave)) return null;
	const history = editor.history && typeof editor.history === 'object' ? editor.history : null;
	return clean({
		isDirty: editor.isDirty === true,
		autosave: editor.autosave === true,
		saving: editor.saving === true,
		hasRevert: fn(editor.onRevert),
		hasFinalize: fn(editor.onFinalize),
		history: history && fn(history.undo) && fn(history.redo) ? { canUndo: history.canUndo === true, canRedo: history.canRedo === true } : null,
		saveLabel: text(editor.saveLabel),
		saveSavingLabel: text(editor.saveSavingLabel),
		revertLabel: text(editor.revertLabel),
		revertTitle: text(editor.revertTitle),
		revertIcon: editor.revertIcon === null ? null : text(editor.revertIcon),
		revertRequiresDirty: flag(editor.revertRequiresDirty),
		dirtyLabel: text(editor.dirtyLabel),
		showDirtyIndicator: flag(editor.showDirtyIndicator)
	}) as Record<string, unknown>;
}

// The editor state last given to the host, per session, so only changes are sent.
const shownEditors = new Map<string, string>();

function recordEditor(sessionId: string): Record<string, unknown> | null {
	const snapshot = editorSnapshot(previewSessions.get(sessionId));
	shownEditors.set(sessionId, JSON.stringify(snapshot));
	return snapshot;
}

/** Sends the host a session's editor state when it changed since the host last had it. */
function reportEditor(sessionId: string) {
	if (!previewSessions.has(sessionId) || !shownEditors.has(sessionId)) return;
	let snapshot: Record<string, unknown> | null;
	try {
		snapshot = editorSnapshot(previewSessions.get(sessionId));
	} catch {
		// A state that cannot be read now keeps what the host has.
		return;
	}
	const shown = JSON.stringify(snapshot);
	if (shownEditors.get(sessionId) === shown) return;
	shownEditors.set(sessionId, shown);
	void call('preview.sessionEditor', [sessionId, snapshot]).catch(() => {});
}

// A session may change on its own (a load or save finishing, a timer): the host is told within this time.
const EDITOR_CHECK_MS = 300;
let editorCheck: ReturnType<typeof setInterval> | null = null;

function followEditors() {
	if (editorCheck !== null) return;
	editorCheck = setInterval(() => {
		if (shownEditors.size === 0) {
			clearInterval(editorCheck!);
			editorCheck = null;
			return;
		}
		for (const id of shownEditors.keys()) reportEditor(id);
	}, EDITOR_CHECK_MS);
}

const EDITOR_ACTIONS: Record<string, (editor: Record<string, any>) => ((...a: unknown[]) => unknown) | undefined> = {
	save: (e) => (fn(e.onSave) ? e.onSave.bind(e) : undefined),
	revert: (e) => (fn(e.onRevert) ? e.onRevert.bind(e) : undefined),
	finalize: (e) => (fn(e.onFinalize) ? e.onFinalize.bind(e) : undefined),
	undo: (e) => (fn(e.history?.undo) ? e.history.undo.bind(e.history) : undefined),
	redo: (e) => (fn(e.history?.redo) ? e.history.redo.bind(e.history) : undefined)
};

/** Runs one of a session's editor actions for the host; answers its result and the state after it. */
async function editorAction(sessionId: string, action: unknown): Promise<unknown> {
	const editor = previewSessions.get(sessionId)?.editor;
	const pick = typeof action === 'string' && Object.hasOwn(EDITOR_ACTIONS, action) ? EDITOR_ACTIONS[action] : undefined;
	const run = editor && typeof editor === 'object' ? pick?.(editor) : undefined;
	if (!run) throw new Error(`Unknown preview editor action: ${String(action)}`);
	const started = run();
	// A save that takes a while shows as saving meanwhile.
	reportEditor(sessionId);
	let result: unknown;
	try {
		result = await started;
	} catch (err) {
		reportEditor(sessionId);
		throw err;
	}
	return { result: clean(result), editor: recordEditor(sessionId) };
}

/** A session kept in the plug-in's main frame, as a surface or toolbar frame reaches it: each call goes there. */
function sessionProxy(sessionId: string) {
	return new Proxy(
		{},
		{
			get(_t, prop) {
				if (typeof prop !== 'string' || prop === 'then') return undefined;
				return (...args: unknown[]) => call('preview.session', [sessionId, prop, args]);
			}
		}
	);
}

/** A toolbar frame tells the host how large its content is, so the frame takes that size. */
function reportSize(target: HTMLElement) {
	const send = () => {
		const rect = target.getBoundingClientRect();
		void call('surface.size', [rect.width, rect.height]).catch(() => {});
	};
	new ResizeObserver(send).observe(target);
	send();
}

const previewApi = new Proxy(api, {
	get(target, prop) {
		if (prop === 'getMetadata' || prop === 'openFullscreen' || prop === 'navigateTo') return (...args: unknown[]) => call(`preview.${prop}`, args);
		return target[prop as string];
	}
});

function findCommand(list: unknown, id: string): Record<string, any> | undefined {
	for (const c of Array.isArray(list) ? list : []) {
		if (c && c.id === id) return c;
		const inner = findCommand(c?.children, id);
		if (inner) return inner;
	}
	return undefined;
}

/** `code`: the module's text, or its UTF-8 bytes as the host checked them. */
async function load(code: string | Uint8Array<ArrayBuffer>): Promise<unknown> {
	const url = URL.createObjectURL(new Blob([code], { type: 'application/javascript' }));
	try {
		moduleExports = await import(/* @vite-ignore */ url);
	} catch (err) {
		throw Object.assign(new Error(`Plugin module import failed: ${(err as Error)?.message ?? String(err)}`), { code: 'PLUGIN_MODULE_LOAD_FAILED', stage: 'loaded' });
	} finally {
		URL.revokeObjectURL(url);
	}
	const exported = moduleExports!.default;
	if (exported === undefined) throw Object.assign(new Error('Plugin module must have a default export'), { code: 'PLUGIN_DEFINITION_INVALID', stage: 'loaded' });
	const value = typeof exported === 'function' ? exported() : exported;
	if (!value || typeof value !== 'object' || !Array.isArray(value.providers))
		throw Object.assign(new Error('Plugin module exported an invalid definition'), { code: 'PLUGIN_DEFINITION_INVALID', stage: 'loaded' });
	definition = value;
	return {
		id: value.id,
		name: value.name,
		version: value.version,
		hasRuntime: typeof moduleExports!.mount === 'function' && typeof moduleExports!.unmount === 'function',
		database: value.database && typeof value.database === 'object' ? clean(value.database) : undefined,
		settings: value.settings && typeof value.settings === 'object' ? clean(value.settings) : undefined,
		providers: value.providers.map((p: unknown) => (p && typeof p === 'object' ? describeProvider(p as Record<string, any>) : p))
	};
}

function applyStyles(css: unknown) {
	if (typeof css !== 'string' || css === '') return;
	const link = document.createElement('link');
	link.rel = 'stylesheet';
	link.href = URL.createObjectURL(new Blob([css], { type: 'text/css' }));
	document.head.append(link);
}

async function handle(message: Message): Promise<unknown> {
	switch (message.t) {
		case 'load':
			if (message.appSettings && typeof message.appSettings === 'object') currentAppSettings = { ...(message.appSettings as object) };
			applyStyles(message.styles);
			return load(message.bytes instanceof Uint8Array ? (message.bytes as Uint8Array<ArrayBuffer>) : String(message.code));
		case 'activate':
			await definition?.onActivate?.(api);
			return null;
		case 'migrate': {
			const step = (definition?.database?.migrations ?? []).find((m: any) => m?.from === message.from && m?.to === message.to);
			if (typeof step?.up !== 'function') throw new Error(`Missing plugin database migration ${String(message.from)} → ${String(message.to)}`);
			return clean(await step.up(transactionProxy(String(message.tx))));
		}
		case 'transaction': {
			const callback = transactionCallbacks.get(message.callbackId as number);
			if (!callback) throw new Error('Plugin database transaction callback is gone');
			return clean(await callback(transactionProxy(String(message.tx))));
		}
		case 'notifyAction': {
			const run = notifyActions.get(message.actionId as number);
			if (!run) throw new Error('Plugin notification action is gone');
			notifyActions.delete(message.actionId as number);
			await run();
			return null;
		}
		case 'validate': {
			const check = validators.get(message.validateId as number);
			if (!check) throw new Error('Plugin prompt check is gone');
			const answer = await check(String(message.value));
			return typeof answer === 'string' ? answer : null;
		}
		case 'pane': {
			const pane = paneCopies.get(String(message.paneId));
			if (pane && message.pane && typeof message.pane === 'object') refreshPane(pane, message.pane as Record<string, any>);
			return null;
		}
		case 'appSettings':
			if (message.appSettings && typeof message.appSettings === 'object') currentAppSettings = { ...(message.appSettings as object) };
			return null;
		case 'watch': {
			await watchHandlers.get(message.watchId as number)?.(message.event);
			return null;
		}
		case 'event': {
			await eventHandlers.get(message.subscriptionId as number)?.(message.payload);
			return null;
		}
		case 'deactivate':
			await definition?.onDeactivate?.();
			return null;
		case 'beforeReload': {
			// Sent whole, not cleaned: what cannot be cloned fails here instead of arriving changed.
			if (typeof definition?.onBeforeReload !== 'function') return WHOLE({ kept: false });
			const state = await definition.onBeforeReload();
			if (state === undefined) return WHOLE({ kept: false });
			try {
				return WHOLE({ kept: true, state: structuredClone(state) });
			} catch {
				throw new Error(`Plugin "${String(definition.id)}" returned non-cloneable reload state`);
			}
		}
		case 'afterReload':
			await definition?.onAfterReload?.(message.state);
			return null;
		case 'command': {
			const provider = definition?.providers.find((p: any) => p?.id === message.providerId);
			const command = findCommand(provider?.commands, String(message.commandId));
			if (!command || typeof command.action !== 'function') throw new Error(`Unknown command: ${String(message.commandId)}`);
			const ctx = message.context ?? {};
			// The host's answer may come from its memo; the plug-in's own tests decide.
			if ((typeof command.when === 'function' && command.when(ctx) !== true) || (typeof command.disabled === 'function' && command.disabled(ctx) === true))
				return null;
			return clean(await command.action(ctx, api));
		}
		case 'sync':
			return answerSync(message);
		case 'extract': {
			const provider = providerById(message.providerId);
			if (typeof provider?.extract !== 'function') throw new Error(`Unknown metadata provider: ${String(message.providerId)}`);
			return clean(await provider.extract(message.entry, message.raw ?? {}, metadataApi(message.handle)));
		}
		case 'filterOptions': {
			const provider = providerById(message.providerId);
			if (typeof provider?.getFilterValueOptions !== 'function') return [];
			return clean(await provider.getFilterValueOptions(String(message.fieldKey), metadataApi(message.handle)));
		}
		case 'update': {
			// Newer props: the component is drawn again in this frame, which stays open.
			const key = String(message.surfaceId);
			if (handles.has(key)) await moduleExports?.unmount?.(handles.get(key));
			handles.delete(key);
			return handle({ ...message, t: 'mount' });
		}
		case 'mount': {
			const provider = providerById(message.providerId);
			const slot = typeof message.slot === 'string' ? message.slot : 'component';
			const component = ['surface', 'thumbnail', 'toolbar', 'component'].includes(slot) ? provider?.[slot] : undefined;
			if (!component || typeof moduleExports?.mount !== 'function') throw new Error('This surface has no component');
			document.body.replaceChildren();
			const target = document.createElement('div');
			target.className = 'plugin-surface';
			if (slot === 'toolbar') target.style.cssText = 'display:inline-flex;align-items:center;white-space:nowrap';
			document.body.append(target);
			const { sessionId, ...given } = (message.props ?? {}) as Record<string, unknown>;
			const props: Record<string, unknown> = { ...given, api: provider.type === 'preview' ? previewApi : api };
			if (typeof sessionId === 'string') props.session = sessionProxy(sessionId);
			// A tile picture tells the host its natural size, as a built-in one does.
			if (slot === 'thumbnail')
				props.onIntrinsicDimensions = (width: unknown, height: unknown) => void call('thumbnail.size', [width, height]).catch(() => {});
			handles.set(String(message.surfaceId), await moduleExports.mount(component, target, props));
			if (slot === 'toolbar') reportSize(target);
			return null;
		}
		case 'createSession': {
			const provider = providerById(message.providerId);
			if (typeof provider?.createSession !== 'function') throw new Error(`Unknown preview provider: ${String(message.providerId)}`);
			const session = await provider.createSession({ file: message.file, api: previewApi });
			if (!session || typeof session !== 'object') throw new Error(`Preview provider "${String(message.providerId)}" returned no session`);
			previewSessions.set(String(message.sessionId), session);
			followEditors();
			return { retainOnRelease: fn(session.retainOnRelease), relocate: fn(session.relocate), dispose: fn(session.dispose) };
		}
		case 'relocateSession':
			await previewSessions.get(String(message.sessionId))?.relocate?.(message.oldPath, message.newPath);
			reportEditor(String(message.sessionId));
			return null;
		case 'disposeSession': {
			const key = String(message.sessionId);
			const session = previewSessions.get(key);
			previewSessions.delete(key);
			shownEditors.delete(key);
			await session?.dispose?.();
			return null;
		}
		case 'sessionCall': {
			const run = sessionMember(previewSessions.get(String(message.sessionId)), message.member);
			if (!run) throw new Error(`Unknown preview session member: ${String(message.member)}`);
			try {
				return clean(await run(...(Array.isArray(message.args) ? message.args : [])));
			} finally {
				reportEditor(String(message.sessionId));
			}
		}
		case 'sessionEditor':
			return editorAction(String(message.sessionId), message.action);
		case 'unmount': {
			const key = String(message.surfaceId);
			if (handles.has(key)) await moduleExports?.unmount?.(handles.get(key));
			handles.delete(key);
			return null;
		}
	}
	throw new Error(`Unknown realm message: ${message.t}`);
}

function onPortMessage(event: MessageEvent) {
	const message = event.data as Message;
	if (!message || typeof message !== 'object') return;
	if (message.t === 'result') {
		const waiting = pending.get(message.id as number);
		if (!waiting) return;
		pending.delete(message.id as number);
		if (message.ok) waiting.resolve(message.value);
		else {
			const failure = new Error(String(message.error)) as Error & { code?: string; stage?: string };
			if (typeof message.code === 'string') failure.code = message.code;
			if (typeof message.stage === 'string') failure.stage = message.stage;
			waiting.reject(failure);
		}
		return;
	}
	const id = message.id;
	handle(message).then(
		(value) => port!.postMessage({ t: 'result', id, ok: true, value: value instanceof Whole ? value.value : clean(value) }),
		(err) =>
			port!.postMessage({
				t: 'result',
				id,
				ok: false,
				error: err instanceof Error ? err.message : String(err),
				code: (err as { code?: unknown })?.code,
				stage: (err as { stage?: unknown })?.stage
			})
	);
}

window.addEventListener('message', (event) => {
	// Only the embedding window hands over a port, and only once.
	if (port || event.source !== window.parent || event.data?.t !== 'quorex-realm-port' || !event.ports[0]) return;
	port = event.ports[0];
	port.onmessage = onPortMessage;
	port.postMessage({ t: 'hello' });
});
