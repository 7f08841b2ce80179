// The host's options of the block editor, laid over their defaults.
import type { LinkPreviewHooks } from './markdown-editor.svelte';

export interface ScrivetEditorOptions {
	showToolbar?: boolean;
	showRawMarkdownToggle?: boolean;
	assetBaseUrl?: string;
	minHeight?: string;
	maxHeight?: string;
	spellcheck?: boolean;
	wikiLink?: unknown;
	fileEmbed?: unknown;
	inlineIcon?: unknown;
	linkPreview?: LinkPreviewHooks;
	openExternalUrl?: (url: string) => void;
}

export type ResolvedScrivetEditorOptions = Omit<ScrivetEditorOptions, 'showToolbar' | 'showRawMarkdownToggle' | 'assetBaseUrl' | 'minHeight' | 'spellcheck'> &
	Required<Pick<ScrivetEditorOptions, 'showToolbar' | 'showRawMarkdownToggle' | 'assetBaseUrl' | 'minHeight' | 'spellcheck'>>;

export const defaultScrivetEditorOptions: ResolvedScrivetEditorOptions = {
	showToolbar: true,
	showRawMarkdownToggle: true,
	assetBaseUrl: '',
	minHeight: '120px',
	maxHeight: '400px',
	spellcheck: false
};

export function resolveScrivetEditorOptions(given: ScrivetEditorOptions | undefined): ResolvedScrivetEditorOptions {
	const out: ResolvedScrivetEditorOptions = { ...defaultScrivetEditorOptions };
	for (const [k, v] of Object.entries(given ?? {})) if (v !== undefined || k === 'maxHeight') (out as unknown as Record<string, unknown>)[k] = v;
	out.assetBaseUrl = out.assetBaseUrl.trim();
	return out;
}
