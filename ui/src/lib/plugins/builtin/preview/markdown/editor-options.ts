// The block editor's options for Markdown documents, and its wiki-link hooks.
import type { Component } from 'svelte';
import { markdownInlineIconHooks } from 'brenmoor-ui';
import { lazyComponent } from '$lib/preview/lazy/lazy-component';
import { fetchLinkPreview, type LinkPreviewPayload } from './link-preview';
import { markdownEnvironment } from './markdown-environment';
import type { WikiLinkCandidate, WikiLinkDisplay, WikiLinkIndex } from './wiki-link-index';

export type ScrivetEditorLayout = 'preview' | 'note' | 'page';

/** The props the editor hands its file-embed component. */
export interface FileEmbedComponentProps {
	target: string;
	label?: string | null;
	currentFilePath?: string;
	readonly?: boolean;
	onUpdate?: (target: string, label: string | null) => void;
	onRemove?: () => void;
}

export interface WikiLinkHooks {
	searchWikiLinkTargets(query: string): WikiLinkCandidate[];
	resolveWikiLinkTarget(target: string): string | null;
	getWikiLinkDisplay(target: string): WikiLinkDisplay | null;
	onWikiLinkNavigate(target: string): Promise<void>;
}

export interface ScrivetEditorOptions {
	showToolbar: boolean;
	showRawMarkdownToggle: boolean;
	assetBaseUrl: string;
	spellcheck: boolean;
	minHeight: string;
	maxHeight?: string;
	wikiLink?: WikiLinkHooks;
	inlineIcon: typeof markdownInlineIconHooks;
	linkPreview: { fetch(url: string): Promise<LinkPreviewPayload> };
	openExternalUrl(url: string): void;
	fileEmbed: { component: Component<FileEmbedComponentProps>; currentFilePath?: string };
}

export interface ScrivetEditorOptionArgs {
	assetBaseUrl: string;
	spellcheck: boolean;
	layout?: ScrivetEditorLayout;
	filePath?: string;
	wikiLinkIndex?: WikiLinkIndex;
	collapseFileEmbeds?: boolean;
}

const MarkdownFileEmbed = lazyComponent(() => import('./MarkdownFileEmbed.svelte'));
const MarkdownNestedFileEmbed = lazyComponent(() => import('./MarkdownNestedFileEmbed.svelte'));

const HEIGHTS: Record<ScrivetEditorLayout, { minHeight: string; maxHeight?: string }> = {
	note: { minHeight: '120px', maxHeight: '320px' },
	// A Page's body grows with its note: no cap, the Page scrolls.
	page: { minHeight: '240px', maxHeight: undefined },
	preview: { minHeight: '100%', maxHeight: '100%' }
};

export function buildWikiLinkHooks(index: WikiLinkIndex, filePath: string): WikiLinkHooks {
	return {
		searchWikiLinkTargets: (q) => index.search(q, filePath),
		resolveWikiLinkTarget: (t) => index.resolve(t, filePath),
		getWikiLinkDisplay: (t) => index.display(t, filePath),
		onWikiLinkNavigate: async (t) => {
			const path = await index.resolveAsync(t, filePath);
			if (!path) return;
			const env = markdownEnvironment();
			await (index.isFolderTarget(t) ? env.openFolderTab(path) : env.openFileTab(path));
		}
	};
}

export function buildScrivetEditorOptions(args: ScrivetEditorOptionArgs): ScrivetEditorOptions {
	const layout = args.layout ?? 'preview';
	return {
		showToolbar: false,
		showRawMarkdownToggle: false,
		assetBaseUrl: args.assetBaseUrl,
		spellcheck: args.spellcheck,
		...HEIGHTS[layout],
		wikiLink: args.wikiLinkIndex && args.filePath ? buildWikiLinkHooks(args.wikiLinkIndex, args.filePath) : undefined,
		inlineIcon: markdownInlineIconHooks,
		linkPreview: { fetch: (url) => fetchLinkPreview(url, markdownEnvironment().invoke) },
		openExternalUrl: (url) => void markdownEnvironment().openExternalUrl(url),
		fileEmbed: {
			component: (args.collapseFileEmbeds ? MarkdownNestedFileEmbed : MarkdownFileEmbed) as Component<FileEmbedComponentProps>,
			currentFilePath: args.filePath
		}
	};
}
