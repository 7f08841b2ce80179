// Builds the center, the dock manager and the Layout manager of one main window and wires
// them to each other. The core object holds the result.
import { CenterOperations } from './center/center-operations.svelte';
import type { TabEnvironment } from './center/tab-context.svelte';
import { errorMessage, type Invoke, type LayoutConfigReader, type LayoutEventBus, type ModuleRegistryLike, type ModuleResources, type Notifier } from './deps';
import { LayoutManager, layoutCommandHost } from './layouts/layout-manager.svelte';
import { ModuleManager } from './modules/module-manager.svelte';
import type { LayoutViewRuntime, OpenMenu } from './view/runtime';

export interface LayoutRuntimeDeps {
	invoke: Invoke;
	events: LayoutEventBus;
	registry: ModuleRegistryLike;
	/** Resolves once preferences and the session store are loaded. */
	storageReady: () => Promise<void>;
	config?: LayoutConfigReader;
	resources?: Partial<ModuleResources>;
	notifier?: Notifier;
	systemPaths?: () => Record<string, string>;
	loadSystemPaths?: () => Promise<void>;
	/** False before the main window's start-up began and while it is torn down. */
	savesAllowed?: () => boolean;
	tabEnvironment?: TabEnvironment;
	document?: Document;
	log?: (message: string, err: unknown) => void;
}

export interface LayoutRuntime {
	ops: CenterOperations;
	center: CenterOperations['center'];
	centerTabs: CenterOperations['centerTabs'];
	layouts: LayoutManager;
	modules: ModuleManager;
	/** What the workbench component needs. */
	view(extra?: Partial<Pick<LayoutViewRuntime, 'openMenu' | 'pluginApi' | 'isReady' | 'openSettings' | 'openHelp' | 'componentRuntime' | 'folderSources' | 'windowChrome' | 'updateBadge' | 'fileDrag' | 'pathBar'>>): LayoutViewRuntime;
}

const defaultLog = (message: string, err: unknown) => console.error(message, errorMessage(err));

export function createLayoutRuntime(deps: LayoutRuntimeDeps): LayoutRuntime {
	const log = deps.log ?? defaultLog;
	const doc = deps.document ?? (typeof document === 'undefined' ? undefined : document);
	const modules = new ModuleManager({
		invoke: deps.invoke,
		registry: deps.registry,
		events: deps.events,
		resources: deps.resources,
		storageReady: deps.storageReady,
		document: doc,
		log
	});
	let layouts: LayoutManager;
	const ops = new CenterOperations({
		registry: deps.registry,
		modules,
		events: deps.events,
		config: deps.config,
		resources: deps.resources,
		tabEnvironment: deps.tabEnvironment,
		systemPaths: deps.systemPaths,
		loadSystemPaths: deps.loadSystemPaths,
		savesAllowed: deps.savesAllowed,
		scheduleLayoutSave: () => layouts.scheduleSave(),
		scheduleActiveIdentitySave: () => layouts.scheduleActiveIdentitySave(),
		log
	});
	layouts = new LayoutManager({
		...layoutCommandHost(deps.invoke),
		storageReady: deps.storageReady,
		captureCenter: () => ops.center.toSnapshot(),
		createDefaultCenter: () => ops.createDefaultCenter(),
		replaceCenter: (snapshot, hooks) => ops.replaceCenterTree(snapshot, hooks),
		activeGroupId: () => ops.center.activeGroup.id,
		activeTabId: () => ops.center.activeGroup.activeTabId,
		reportPersistenceError: (error) => {
			log('Could not autosave active Layout', error);
			deps.notifier?.error(
				'Could not save the active Layout',
				'Layout switching and window close will remain blocked until saving succeeds or the changes are discarded.',
				8000
			);
		},
		reportRestoreRecovery: (failed, recovered, backupPath) =>
			deps.notifier?.warning(
				`Could not restore Layout “${failed}”`,
				`Opened “${recovered}” instead. Original state backed up to ${backupPath}`,
				12000
			),
		document: doc
	});
	return {
		ops,
		center: ops.center,
		centerTabs: ops.centerTabs,
		layouts,
		modules,
		view: (extra = {}) => ({ ops, modules, registry: deps.registry, events: deps.events, ...extra })
	};
}
