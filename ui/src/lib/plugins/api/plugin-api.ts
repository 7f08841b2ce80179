// The interface object of a community plug-in: gated, and revoked when the plug-in stops.
import { checkAbsolutePath, createFilesAPI } from './files-api';
import { createGitAPI } from './git-api';
import { createModulesAPI } from './modules-api';
import { createExplorerAPI } from './explorer-api';
import { createPathCheck, createPathGuard } from './path-guard';
import { createWorkspaceFoldersAPI } from './workspace-folders-api';
import { createGatedClipboard, createGatedFetch, createGatedInvoke, type CoreInvoke, type HostClipboard } from './gated-invoke';
import { createPluginAPI, workspaceFoldersHost, type PluginApiHost } from './host-api';
import { createDatabaseAPI, type PluginDatabaseSchema, type PluginDatabaseTransaction } from '../database/plugin-database';
import type { PluginAPI } from '../types';
import { followPlain } from '../realm/follow.svelte';

export { createPluginAPI } from './host-api';

export interface ExternalApiHost extends PluginApiHost {
	clipboard: HostClipboard;
	fetch: typeof fetch;
	origin: string;
	/** Quorex Home: no path a plug-in gives may reach inside it. */
	quorexHome: () => Promise<string | undefined> | string | undefined;
}


export function createRevocableAPI<T extends object>(target: T, label: string): { api: T; revoke: () => void } {
	let active = true;
	const inactive = () => new Error(`Plugin API scope is inactive: ${label}`);
	const revoke = () => void (active = false);
	const api = new Proxy(target, {
		get(t, prop, receiver) {
			// The host's handle: it stays readable so revoking twice does no harm.
			if (prop === 'revoke') return revoke;
			if (!active) throw inactive();
			const value = Reflect.get(t, prop, receiver);
			if (typeof value !== 'function') return value;
			return (...args: unknown[]) => {
				if (!active) throw inactive();
				return (value as (...a: unknown[]) => unknown).apply(t, args);
			};
		},
		set() {
			return false;
		}
	});
	return { api, revoke };
}

export function createExternalPluginAPI(
	pluginId: string,
	permissions: readonly string[] | undefined,
	host: ExternalApiHost,
	database?: PluginDatabaseSchema
): PluginAPI {
	const granted = new Set(permissions ?? []);
	const fileRead = granted.has('filesystem.read') || granted.has('filesystem.write');
	const folderRead = granted.has('workspace-folders.read') || granted.has('workspace-folders.write');
	const trusted = createPluginAPI(pluginId, host);
	// Calls made for the plug-in name it, so the core checks its own grants and paths as well.
	const relayed: CoreInvoke = (command, args) => host.invoke(command, args, { plugin: pluginId });
	// Every path the plug-in hands the window (panes, centre tabs, previews, asset addresses) is resolved by the core first.
	const guard = createPathGuard(relayed);
	// The paths it names for calls that act on them without reading them (showing them, Workspace Folder questions).
	const check = createPathCheck(relayed);
	const target = {
		pluginId,
		settings: trusted.settings,
		storage: trusted.storage,
		// The database's own commands are not among the gated ones: its layer scopes each statement to this plug-in.
		database: createDatabaseAPI(pluginId, database, host.invoke),
		appSettings: trusted.appSettings,
		modal: trusted.modal,
		events: trusted.events,
		invoke: createGatedInvoke(permissions, relayed, host.quorexHome),
		notify: trusted.notify,
		files: createFilesAPI(
			{ read: fileRead, write: granted.has('filesystem.write') },
			{ ...host.files, invoke: relayed, pluginId, relayFor: pluginId, protectedRoot: host.quorexHome, guard, check }
		),
		explorer: host.explorer ? createExplorerAPI(host.explorer, { guard, canRead: fileRead }) : trusted.explorer,
		git: createGitAPI(fileRead, relayed),
		workspaceFolders: createWorkspaceFoldersAPI({ read: folderRead, write: granted.has('workspace-folders.write') }, { ...workspaceFoldersHost(host), check }),
		modules: createModulesAPI(host.modules, { pluginId, permissions: granted, guard }),
		clipboard: createGatedClipboard(permissions, host.clipboard),
		fetch: createGatedFetch(permissions, host.fetch, host.origin),
		// For the window's own members that take a plug-in's path (the preview's); frames cannot call it.
		guardPath: (path: string) => {
			if (!fileRead) return Promise.reject(new Error('Permission denied: filesystem.read is required'));
			return guard(checkAbsolutePath(path)).then((entry) => entry.path);
		}
	};
	// The manager revokes through `revoke`; frames cannot call it (it is not among the callable members).
	const { api } = createRevocableAPI(target, pluginId);
	return api as unknown as PluginAPI;
}

/** Member paths a frame may call, and nothing else on the object. */
const CALLABLE = new Set([
	'invoke',
	'settings.get',
	'settings.getAll',
	'settings.getStored',
	'settings.set',
	'settings.unset',
	'settings.reset',
	'storage.get',
	'storage.set',
	'storage.delete',
	'storage.keys',
	'storage.clear',
	'database.query',
	'database.execute',
	'database.insert',
	'database.update',
	'database.deleteFrom',
	'database.selectAll',
	'events.emit',
	'events.register',
	'modal.confirm',
	'modal.prompt',
	'modal.alert',
	'modal.choose',
	'notify.info',
	'notify.success',
	'notify.warning',
	'notify.error',
	'notify.dismiss',
	'files.readDirectory',
	'files.readText',
	'files.createDirectory',
	'files.writeText',
	'files.readBinary',
	'files.writeBinary',
	'files.renamePath',
	'files.trash',
	'files.revealPath',
	'files.toAssetUrl',
	'files.getFolderSummary',
	'files.pickDirectory',
	'files.getBasename',
	'files.getDirname',
	'files.getExtension',
	'files.joinPath',
	'git.getInfo',
	'git.getLanguages',
	'workspaceFolders.isWorkspaceFolder',
	'workspaceFolders.listKnown',
	'workspaceFolders.getSchema',
	'workspaceFolders.getPropertyValue',
	'workspaceFolders.setPropertyValue',
	'workspaceFolders.setPropertyValues',
	'workspaceFolders.getTags',
	'workspaceFolders.setTags',
	'workspaceFolders.getRating',
	'workspaceFolders.setRating',
	'workspaceFolders.getCalendar',
	'workspaceFolders.setCalendar',
	'workspaceFolders.openPage',
	'modules.openCenter',
	'explorer.getActivePane',
	'explorer.getPane',
	'clipboard.writeText',
	'clipboard.readText',
	'fetch'
]);

/** Runs one call a plug-in's frame made on its interface object. */
export async function callPluginApi(api: PluginAPI, member: string, args: unknown[]): Promise<unknown> {
	if (!CALLABLE.has(member)) throw new Error(`Unknown plugin API member: ${member}`);
	const parts = member.split('.');
	let owner: any = api;
	for (const part of parts.slice(0, -1)) owner = owner[part];
	const fn = owner[parts[parts.length - 1]];
	if (typeof fn !== 'function') throw new Error(`Unknown plugin API member: ${member}`);
	return fn.apply(owner, args);
}

const TRANSACTION_MEMBERS = new Set([
	'schema.createTable',
	'schema.addColumn',
	'schema.renameColumn',
	'schema.dropColumn',
	'schema.createIndex',
	'schema.dropIndex',
	'query',
	'execute'
]);

type Subscribe = (id: string, handler: (payload: unknown) => void) => { unsubscribe(): void };

/** What a frame may do to a pane it was shown: "explorer.pane.<member>" with the pane's id first. */
const PANE_ACTIONS = new Set([
	'listing.refresh',
	'selection.set',
	'selection.selectAll',
	'selection.clear',
	'navigation.navigateTo',
	'navigation.openPath',
	'navigation.back',
	'navigation.forward',
	'navigation.up'
]);

function callPaneAction(api: PluginAPI, action: string, args: unknown[]): unknown {
	if (!PANE_ACTIONS.has(action)) throw new Error(`Unknown plugin API member: explorer.pane.${action}`);
	const [paneId, ...rest] = args;
	const pane = (api.explorer as { getPane(id: string): Record<string, Record<string, (...a: unknown[]) => unknown>> | null }).getPane(String(paneId));
	if (!pane) throw new Error(`Explorer pane is not open: ${String(paneId)}`);
	const [section, name] = action.split('.');
	return pane[section][name](...rest);
}

const NOTIFY_VARIANTS = new Set(['notify.info', 'notify.success', 'notify.warning', 'notify.error']);

/** The frame side of a database transaction: the frame runs its callback with a handle naming the open transaction. */
export interface FrameRequests {
	request<T = unknown>(t: string, fields?: Record<string, unknown>): Promise<T>;
}

/**
 * Routes a frame's calls: plain members to the interface object, `database.transaction` to a callback the
 * frame runs, and "tx.*" members to the transaction its handle names while that transaction is open.
 */
export function createPluginCallHandler(api: () => PluginAPI | undefined, frame: () => FrameRequests | undefined) {
	const open = new Map<string, PluginDatabaseTransaction>();
	let next = 1;
	const inFrame = async <T>(
		tx: PluginDatabaseTransaction,
		run: (handle: string, frame: FrameRequests) => Promise<T>,
		from?: FrameRequests
	): Promise<T> => {
		const target = from ?? frame();
		if (!target) throw new Error('Plugin frame is closed');
		const handle = `tx-${next++}`;
		open.set(handle, tx);
		try {
			return await run(handle, target);
		} finally {
			open.delete(handle);
		}
	};
	// Subscriptions by frame and the frame's own subscription id.
	const subscriptions = new Map<string, { unsubscribe(): void }>();
	// Folder summaries running for frames, by frame and the frame's call id.
	const aborts = new Map<string, AbortController>();
	const frameNumbers = new WeakMap<object, number>();
	const subscriptionKey = (from: FrameRequests | undefined, id: unknown) => {
		const owner = from ?? frame();
		if (owner && !frameNumbers.has(owner)) frameNumbers.set(owner, next++);
		return `${owner ? frameNumbers.get(owner) : 0}:${String(id)}`;
	};
	const call = async (member: string, args: unknown[], from?: FrameRequests): Promise<unknown> => {
		const target = api();
		if (!target) throw new Error('Plugin is not active');
		if (member === 'events.on' || member === 'events.once') {
			// The handler stays in the frame; each event is handed to it by its subscription id.
			const [id, subscriptionId] = args;
			const to = from ?? frame();
			const key = subscriptionKey(from, subscriptionId);
			const events = target.events as { on: Subscribe; once: Subscribe };
			const deliver = (payload: unknown) => {
				if (member === 'events.once') subscriptions.delete(key);
				void to?.request('event', { subscriptionId, payload }).catch(() => {});
			};
			subscriptions.set(key, events[member === 'events.on' ? 'on' : 'once'](String(id), deliver));
			return null;
		}
		if (member === 'files.watchDirectory') {
			// The handler stays in the frame; each change is handed to it by the frame's watch id.
			const [path, watchId] = args;
			const to = from ?? frame();
			const key = subscriptionKey(from, `watch:${String(watchId)}`);
			const files = target.files as { watchDirectory(p: unknown, h: (e: unknown) => void): Promise<{ unsubscribe(): void }> };
			const watch = await files.watchDirectory(path, (event) => void to?.request('watch', { watchId, event }).catch(() => {}));
			subscriptions.set(key, watch);
			return null;
		}
		if (member === 'files.unwatch') {
			const key = subscriptionKey(from, `watch:${String(args[0])}`);
			subscriptions.get(key)?.unsubscribe();
			subscriptions.delete(key);
			return null;
		}
		if (member === 'files.getFolderSummary' || member === 'files.abortFolderSummary') {
			// The signal stays in the frame; its abort arrives by the call's id and stops this frame's walk only.
			const given = args[1] && typeof args[1] === 'object' ? (args[1] as { abortId?: unknown }).abortId : undefined;
			const key = subscriptionKey(from, `abort:${String(member === 'files.abortFolderSummary' ? args[0] : given)}`);
			if (member === 'files.abortFolderSummary') {
				aborts.get(key)?.abort();
				return null;
			}
			if (given === undefined) return callPluginApi(target, member, [args[0]]);
			const controller = new AbortController();
			aborts.set(key, controller);
			try {
				return await callPluginApi(target, member, [args[0], { signal: controller.signal }]);
			} finally {
				if (aborts.get(key) === controller) aborts.delete(key);
			}
		}
		if (member === 'events.off') {
			const key = subscriptionKey(from, args[0]);
			subscriptions.get(key)?.unsubscribe();
			subscriptions.delete(key);
			return null;
		}
		if (member === 'modal.prompt' && args[1] && typeof args[1] === 'object') {
			// The check stays in the frame; each confirmed text is sent there to be checked.
			const { validateId } = args[1] as { validateId?: unknown };
			const to = from ?? frame();
			const validate = (value: string) => {
				if (!to) throw new Error('Plugin frame is closed');
				return to.request('validate', { validateId, value });
			};
			return callPluginApi(target, member, [{ ...(args[0] as object), validate }]);
		}
		if (NOTIFY_VARIANTS.has(member) && args[1] && typeof args[1] === 'object') {
			// The action stays in the frame; a press of the toast's button asks the frame to run it.
			const { action, ...options } = args[1] as { action?: { label?: unknown; actionId?: unknown } };
			const to = from ?? frame();
			if (action && typeof action === 'object' && action.actionId !== undefined && to) {
				const { actionId, label } = action;
				const onAction = () => to.request('notifyAction', { actionId });
				return callPluginApi(target, member, [args[0], { ...options, action: { label, onAction } }]);
			}
			return callPluginApi(target, member, [args[0], options]);
		}
		if (member === 'database.transaction') {
			const database = target.database as { transaction<T>(cb: (tx: PluginDatabaseTransaction) => Promise<T>): Promise<T> };
			return database.transaction((tx) => inFrame(tx, (handle, f) => f.request('transaction', { callbackId: args[0], tx: handle }), from));
		}
		if (member === 'explorer.getActivePane' || member === 'explorer.getPane') {
			// The frame keeps one copy per pane; each later change of the pane is sent to it.
			const view = (await callPluginApi(target, member, args)) as { id: string } | null;
			const to = from ?? frame();
			const key = view && subscriptionKey(from, `pane:${view.id}`);
			if (view && to && key && !subscriptions.has(key)) {
				const stop = followPlain(
					() => view,
					(pane) => {
						if (!api()) return end();
						void to.request('pane', { paneId: view.id, pane }).catch(end);
					},
					view
				);
				const end = () => {
					stop();
					subscriptions.delete(key);
				};
				subscriptions.set(key, { unsubscribe: stop });
			}
			return view;
		}
		if (member.startsWith('explorer.pane.')) return callPaneAction(target, member.slice('explorer.pane.'.length), args);
		if (member.startsWith('tx.')) {
			const name = member.slice(3);
			const tx = open.get(String(args[0])) as any;
			if (!TRANSACTION_MEMBERS.has(name)) throw new Error(`Unknown plugin API member: ${member}`);
			if (!tx) throw new Error('Plugin database transaction is not open');
			const [owner, fn] = name.startsWith('schema.') ? [tx.schema, name.slice(7)] : [tx, name];
			return owner[fn](...args.slice(1));
		}
		return callPluginApi(target, member, args);
	};
	return { call, inFrame };
}
