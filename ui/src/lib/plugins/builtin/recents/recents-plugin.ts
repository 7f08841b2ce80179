// The Recents plug-in: records visited folders and opened files and lists them in its panel.
import { SystemIcons } from 'brenmoor-ui';
import { invoke } from '$lib/core/bridge';
import { lazyComponent } from '$lib/preview/lazy/lazy-component';
import type { EventsAPI } from '$lib/plugins/api/events-api';
import type { ModuleProvider, QuorexPlugin } from '$lib/plugins/types';
import { RECENTS_DATABASE_SCHEMA, RECENTS_PLUGIN_ID, createRecentsStore, type RecentsStore } from './recents-store';

export const RECENTS_MODULE_ID = 'quorex.module.recents';

const RecentsPanel = lazyComponent(() => import('./RecentsPanel.svelte'));

let store: RecentsStore | null = null;

/** The window's Recents store, made on first use. */
export const recentsStore = (): RecentsStore => (store ??= createRecentsStore(invoke));

export const recentsModuleProvider: ModuleProvider = {
	type: 'module',
	id: RECENTS_MODULE_ID,
	name: 'Recents',
	icon: SystemIcons.history,
	allowedPositions: ['left', 'right', 'bottom'],
	defaultPosition: 'left',
	allowMultiple: false,
	component: RecentsPanel,
	getTabTitle: () => 'Recents'
};

type Subscription = { unsubscribe(): void };

/** Subscribes the store to the window's events; failed writes are not retried. */
export function recordRecents(events: Pick<EventsAPI, 'on'>, recents: RecentsStore): Subscription[] {
	const quietly = (write: Promise<void>) => void write.catch(() => {});
	const path = (payload: unknown) => (payload as { path?: unknown } | null)?.path;
	const addAs = (type: 'file' | 'directory') => (payload: unknown) => {
		const at = path(payload);
		if (typeof at === 'string' && at) quietly(recents.add(at, type));
	};
	const renamed = (payload: unknown) => {
		const { oldPath, newPath } = (payload ?? {}) as { oldPath?: unknown; newPath?: unknown };
		if (typeof oldPath === 'string' && typeof newPath === 'string') quietly(recents.rename(oldPath, newPath));
	};
	return [
		events.on('core.navigation.changed', addAs('directory')),
		events.on('core.file.opened', addAs('file')),
		events.on('core.file.saved', addAs('file')),
		events.on('core.file.created', addAs('file')),
		events.on('core.directory.created', addAs('directory')),
		events.on('core.file.deleted', (payload: unknown) => {
			const paths = (payload as { paths?: unknown } | null)?.paths;
			if (Array.isArray(paths)) for (const p of paths) if (typeof p === 'string') quietly(recents.remove(p));
		}),
		events.on('core.directory.deleted', (payload: unknown) => {
			const at = path(payload);
			if (typeof at === 'string') quietly(recents.remove(at));
		}),
		events.on('core.file.renamed', renamed),
		events.on('core.directory.renamed', renamed)
	];
}

export const recentsPlugin = (): QuorexPlugin => {
	let subscriptions: Subscription[] = [];
	return {
		id: RECENTS_PLUGIN_ID,
		name: 'Recents',
		version: '1.0.0',
		database: RECENTS_DATABASE_SCHEMA,
		icons: [SystemIcons.history],
		providers: [recentsModuleProvider],
		// A host without an event bus (a bare test host) records nothing.
		onActivate: (api) => void (subscriptions = api.events ? recordRecents(api.events, recentsStore()) : []),
		onDeactivate: () => {
			for (const s of subscriptions) s.unsubscribe();
			subscriptions = [];
		}
	};
};
