// The built-in tutorials plug-in: the catalogue, the completion record, the step host and the Learning panel.
import { SystemIcons } from 'brenmoor-ui';
import { getCore } from '$lib/app/core.svelte';
import type { TutorialManager } from '$lib/onboarding/tutorial-manager.svelte';
import { lazyComponent } from '$lib/preview/lazy/lazy-component';
import { tutorialsOf } from '$lib/onboarding/tutorials-ready';
import type { ModuleProvider, PluginAPI, QuorexPlugin } from '$lib/plugins/types';
import { openCompletionStore, type CompletionStorage } from './completion-store';
import { lazyDemoHandlers } from './demo-handler-names';
import { createTutorialHost, type TutorialHostWindow } from './tutorial-host';

export const TUTORIALS_PLUGIN_ID = 'quorex.tutorials';
export const LEARNING_MODULE_ID = 'quorex.module.learning';

// The catalogue's text and code load beside the window's start, not before its first rows; the Learning
// panel draws once the catalogue is in.
let catalogLoad: Promise<unknown> = Promise.resolve();
let activation = 0;
const LearningModule = lazyComponent(() => Promise.all([import('./LearningModule.svelte'), catalogLoad.catch(() => {})]).then(([module]) => module));

export const learningModuleProvider: ModuleProvider = {
	type: 'module',
	id: LEARNING_MODULE_ID,
	name: 'Learning',
	icon: SystemIcons.learn,
	allowedPositions: ['left', 'right', 'bottom'],
	defaultPosition: 'left',
	allowMultiple: false,
	component: LearningModule,
	getTabTitle: () => 'Learning'
};

type Api = PluginAPI & { storage?: CompletionStorage; events?: { once(event: string, handler: (payload: unknown) => void): { unsubscribe(): void } } };

// The engine made by the window's onboarding set-up; its code loads after the first rows.
const tutorialsReady = (): Promise<TutorialManager> | null => {
	try {
		return tutorialsOf(getCore().features);
	} catch {
		return null;
	}
};

export function tutorialsPlugin(): QuorexPlugin {
	return {
		id: TUTORIALS_PLUGIN_ID,
		name: 'Learning',
		version: '1.0.0',
		providers: [learningModuleProvider],
		async onActivate(api: PluginAPI) {
			const ready = tutorialsReady();
			if (!ready) return;
			const core = getCore();
			// Tutorials run in the main window only.
			if (!core.isMainShell) return;
			const trusted = api as Api;
			const window: TutorialHostWindow = {
				docks: () => core.modules as never,
				openFolder: (path) => core.center?.openExternalLocation(path) ?? Promise.resolve(null)
			};
			const current = ++activation;
			// The activation, and with it the window's restore, waits neither for the engine's code
			// nor for the catalogue.
			const catalog = ready.then(async (manager) => {
				if (current !== activation) return;
				manager.setHost(createTutorialHost(window));
				const { loadTutorialCatalog } = await import('./load-tutorials');
				if (current === activation) manager.setCatalog(loadTutorialCatalog(lazyDemoHandlers()));
			});
			catalogLoad = catalog;
			// The host API's code and the completion record load beside the rest of start-up: the
			// activation, and with it the window's restore, does not wait for the plug-in storage.
			const filled = trusted.storage
				? Promise.resolve()
				: import('$lib/app/plugin-api-host').then((m) => m.fillHostTrustedAPI(trusted, core as never, { id: TUTORIALS_PLUGIN_ID }));
			// The launch gate waits for the record and the catalogue both.
			void ready.then((manager) =>
				manager.readCompletionStore(
					Promise.all([
						catalog,
						filled.then(() => {
							manager.setEventsAdapter(trusted.events ? { once: (event, handler) => trusted.events!.once(event, handler) } : null);
							return openCompletionStore(trusted.storage!);
						})
					]).then(([, store]) => store)
				)
			);
		},
		onDeactivate() {
			activation++;
			(getCore().features.tutorials as TutorialManager | undefined)?.setCatalog([]);
		}
	};
}
