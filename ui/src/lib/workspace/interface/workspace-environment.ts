// The window's Workspace services, built once from the page's bridge, bus and session.
import type { KnownWorkspaceFolderEntry } from '$lib/session/session-record';
import { GlobalTagsService } from '../tags/global-tags.svelte';
import { WorkspaceTagIndexService } from '../tags/workspace-tag-index.svelte';
import type { WorkspaceChannel } from '../model/workspace-types';
import type { PortableConsent } from './portable-binding';
import { commandSavedViewsService } from '$lib/layout/views/pane-saved-views.svelte';
import type { SavedView } from '$lib/layout/views/saved-view-state.svelte';
import { WINDOW_RELAY_EVENT, propertyChangeMessage, startWorkspaceWindowRelay, type RelayBridge } from './window-relay';
import type { WorkspaceEventBus } from './workspace-events';
import type { FolderPresentationLookup, WorkspaceEnvironment } from './workspace-manager.svelte';
import { repositoryLoader } from './repository-loader';
import { whenFirstRowsIdle } from '$lib/core/first-rows';
import { preloadPageCodeWhenIdle } from '$lib/plugins/builtin/page-tab/page-code';

export interface WorkspaceEnvironmentSources {
	bridge: WorkspaceChannel & RelayBridge;
	events: WorkspaceEventBus;
	features: Record<string, unknown>;
	folderPresentation: FolderPresentationLookup;
	session: {
		readonly knownCollections: KnownWorkspaceFolderEntry[];
		setKnownWorkspaces(entries: KnownWorkspaceFolderEntry[]): Promise<void>;
		refreshWorkspaceFolderSummaries(): Promise<unknown>;
	};
	consent: PortableConsent;
	/** Code that loads with the repository's, before a Workspace Folder is bound: the window's Relation and Rollup flows. */
	alongside?(): Promise<unknown>;
}

export function createWorkspaceEnvironment(sources: WorkspaceEnvironmentSources): WorkspaceEnvironment {
	const { bridge, features } = sources;
	features.globalTags ??= new GlobalTagsService(bridge);
	features.workspaceTagIndex ??= new WorkspaceTagIndexService(bridge);
	const windowId = crypto.randomUUID();
	const savedViews = commandSavedViewsService((name, args) => bridge.invoke(name, args));
	const env: WorkspaceEnvironment = {
		channel: bridge,
		events: sources.events,
		folderPresentation: sources.folderPresentation,
		known: {
			list: () => sources.session.knownCollections,
			set: (entries) => sources.session.setKnownWorkspaces(entries),
			refreshSummaries: () => sources.session.refreshWorkspaceFolderSummaries()
		},
		consent: sources.consent,
		globalTags: () => features.globalTags as GlobalTagsService | undefined,
		tagIndex: () => features.workspaceTagIndex as WorkspaceTagIndexService | undefined,
		pagesNear: () => preloadPageCodeWhenIdle(),
		saveWorkspaceView: (root, view) => savedViews.saveView(root, view as SavedView, root),
		announcePropertyChange: (workspaceId, sourcePaneId) =>
			void Promise.resolve(bridge.emit(WINDOW_RELAY_EVENT, propertyChangeMessage(windowId, workspaceId, sourcePaneId))).catch(() => {})
	};
	// The window's one repository, shared with the panels that bind workspaces of their own.
	env.loadRepository = repositoryLoader(env, (module) => module.workspaceRepository(bridge), sources.alongside);
	void startWorkspaceWindowRelay({ bridge, bus: sources.events, repository: () => env.repository, windowId }).catch(() => {});
	// Loaded after the first rows, so a Workspace Folder opened later does not wait for its code.
	void whenFirstRowsIdle().then(() => env.loadRepository!().catch(() => {}));
	return env;
}

let windowEnvironment: WorkspaceEnvironment | null = null;

/** The window's environment, for Page tabs and panels that bind workspaces of their own. */
export function provideWorkspaceEnvironment(env: WorkspaceEnvironment | null): void {
	windowEnvironment = env;
}

export function currentWorkspaceEnvironment(): WorkspaceEnvironment | null {
	return windowEnvironment;
}
