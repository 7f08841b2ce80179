// The Markdown preview: documents that save themselves, a raw editor, cards for tiles.
import type { FileFacts, PreviewAPI, PreviewProvider, QuorexPlugin } from '$lib/plugins/types';
import { lazyComponent } from '$lib/preview/lazy/lazy-component';
import { registerPageTabNoteDocumentStores } from '$lib/preview/page-tab-close.logic';
import { invoke as bridgeInvoke, listen } from '$lib/core/bridge';
import { getCore } from '$lib/app/core.svelte';
import { getEventManager } from '$lib/app/events';
import { MARKDOWN_EXTENSIONS, MARKDOWN_MIME_TYPES, MAX_EDITABLE_MARKDOWN_SIZE } from './markdown-preview.logic';
import { configureNoteDocuments, loadMarkdownDocuments, loadedFileNoteDocuments, loadedMarkdownDocuments } from './note-documents';
import { configureMarkdownEnvironment } from './markdown-environment';
import { announceMarkdownFileSaved } from './markdown-saved-events';
import { configureWikiLinkReadiness, wikiLinkIndex } from './wiki-link-index';

const MarkdownPreview = lazyComponent(() => import('./MarkdownPreview.svelte'));
const MarkdownToolbar = lazyComponent(() => import('./MarkdownToolbar.svelte'));
const MarkdownThumbnail = lazyComponent(() => import('./MarkdownThumbnail.svelte'));

type Invoke = <T>(name: string, args?: Record<string, unknown>) => Promise<T>;
type Bus = { on(id: string, handler: (payload: unknown) => void): { unsubscribe(): void } };
type Paths = { path?: string; oldPath?: string; newPath?: string };

let stops: (() => void)[] = [];

function coreOrNull() {
	try {
		return getCore();
	} catch {
		return null;
	}
}

function activate(api: PreviewAPI): void {
	const events = api?.events as Bus | undefined;
	// A host without the event bus (tests of other plug-ins) gets no documents.
	if (!events) return;
	const invoke: Invoke = bridgeInvoke;
	// Saves are the program's own file events, announced on the window's bus.
	const host = { invoke, emit: (id: string, payload: unknown) => getEventManager().emit(id, payload) };
	configureNoteDocuments(host);
	const core = coreOrNull();
	configureMarkdownEnvironment({
		invoke,
		openFileTab: (path) => core?.center?.openFileTab(path),
		openFolderTab: (path) => (core?.center as { openFolderTab?(p: string): Promise<unknown> } | null)?.openFolderTab?.(path),
		openExternalUrl: (url) => core?.bridge.invokePlugin('opener', 'open_url', { url }),
		spellcheck: () => core?.config.editorSpellcheck === true
	});
	if (core) {
		configureWikiLinkReadiness(() => core.storageReady());
		wikiLinkIndex.configure({ invoke, storageReady: () => core.storageReady(), hiddenGlobs: () => core.config.hiddenFileGlobs ?? [] });
	}
	stops.push(
		registerPageTabNoteDocumentStores({
			markdownDocument: (path) => loadedMarkdownDocuments()?.peek(path),
			fileNote: (subject, root) => loadedFileNoteDocuments()?.peek(subject, root)
		})
	);
	const relocate = (p: unknown) => {
		const { oldPath, newPath } = (p ?? {}) as Paths;
		if (!oldPath || !newPath) return;
		loadedMarkdownDocuments()?.relocate(oldPath, newPath);
		loadedFileNoteDocuments()?.relocate(oldPath, newPath);
		(core?.center as { relocatePageTabPaths?(a: string, b: string): void } | null)?.relocatePageTabPaths?.(oldPath, newPath);
	};
	for (const id of ['core.file.renamed', 'core.directory.renamed']) {
		const sub = events.on(id, relocate);
		stops.push(() => sub.unsubscribe());
	}
	const saved = events.on('core.file.saved', (p) => {
		const path = (p as Paths | undefined)?.path;
		if (path) announceMarkdownFileSaved(path);
	});
	stops.push(() => saved.unsubscribe());
	let unlisten: (() => void) | null = null;
	let gone = false;
	void listen<Paths>('fs-change', (p) => {
		if (p?.path) void loadedMarkdownDocuments()?.checkDirectory(p.path);
	}).then(
		(stop) => (gone ? stop() : (unlisten = stop)),
		() => {}
	);
	stops.push(() => {
		gone = true;
		unlisten?.();
	});
}

function deactivate(): void {
	for (const stop of stops) stop();
	stops = [];
}

export const markdownPreviewProvider: PreviewProvider = {
	type: 'preview',
	id: 'quorex.markdown.preview',
	name: 'Markdown Preview',
	priority: 75,
	extensions: MARKDOWN_EXTENSIONS,
	mimeTypes: MARKDOWN_MIME_TYPES,
	thumbnail: MarkdownThumbnail,
	surface: MarkdownPreview,
	toolbar: MarkdownToolbar,
	destinations: { pageTab: true, embed: true },
	createSession: async ({ file }) => (await loadMarkdownDocuments()).getStore(file),
	overridesDoubleClick: true,
	isEditable: (file: FileFacts) => typeof file.size !== 'number' || file.size <= MAX_EDITABLE_MARKDOWN_SIZE
};

export const markdownPreviewPlugin = (): QuorexPlugin => ({
	id: 'quorex.markdown',
	name: 'Markdown',
	version: '1.0.0',
	providers: [markdownPreviewProvider],
	onActivate: (api) => activate(api as PreviewAPI),
	onDeactivate: deactivate
});
