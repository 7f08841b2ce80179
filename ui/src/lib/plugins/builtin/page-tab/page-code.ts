// The Page tab's code and its note editor, loaded ahead once a Page may soon be opened (a Workspace
// Folder shown, a file's menu open), so "Open Page" draws without waiting for them.
export const loadPageTabModule = () => import('./PageTabModule.svelte');
const loadNoteEditor = () => import('../preview/markdown/MarkdownScrivetEditor.svelte');

type Loader = () => Promise<unknown>;
let loaded: Promise<unknown> | null = null;
let idle: unknown = null;

/** Starts loading the Page's code now; a second call while it loads or after is nothing. */
export function preloadPageCode(loaders: readonly Loader[] = [loadPageTabModule, loadNoteEditor]): void {
	if (loaded) return;
	loaded = Promise.all(loaders.map((load) => load()));
	loaded.catch(() => (loaded = null));
}

/** Loads the Page's code when the window is next idle. */
export function preloadPageCodeWhenIdle(loaders?: readonly Loader[]): void {
	if (loaded || idle !== null) return;
	const run = () => {
		idle = null;
		preloadPageCode(loaders);
	};
	idle = typeof requestIdleCallback === 'function' ? requestIdleCallback(run, { timeout: 5_000 }) : setTimeout(run, 1_000);
}
