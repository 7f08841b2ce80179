// The demo operations tutorial files may name; their code loads with the first one run.
import type { TutorialHost } from '$lib/onboarding/types';

export const WORKSPACES_DEMO_HANDLER_NAMES = [
	'createAndSeedDemoWorkspace',
	'selectDemoMarkdown',
	'selectDemoCsv',
	'openDemoMarkdownTab',
	'closeDemoMarkdownTab',
	'closeNoteAndSelectCsv',
	'showNavigatorWorkspaces',
	'openDemoViewConfiguration'
] as const;

export function lazyDemoHandlers(): Record<string, (host: TutorialHost) => Promise<void>> {
	return Object.fromEntries(
		WORKSPACES_DEMO_HANDLER_NAMES.map((name) => [
			name,
			async (host: TutorialHost) => (await import('./workspaces-demo.handlers')).WORKSPACES_DEMO_HANDLERS[name](host)
		])
	);
}
