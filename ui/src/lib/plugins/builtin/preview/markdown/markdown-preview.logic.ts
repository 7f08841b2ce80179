// Texts and small rules of the Markdown surface.
import { getLeafName } from 'brenmoor-ui';

export const MAX_EDITABLE_MARKDOWN_SIZE = 1_048_576;

export const MARKDOWN_EXTENSIONS = ['md', 'markdown', 'mdc', 'mdown', 'mkd'];
export const MARKDOWN_WORKSPACE_FILE_EXTENSIONS = MARKDOWN_EXTENSIONS;
export const MARKDOWN_MIME_TYPES = ['text/markdown', 'text/x-markdown'];

/** A markdown file is its own Page body and has no note: its extension, lower case, is a markdown one. */
export function isMarkdownMember(path: string): boolean {
	const leaf = getLeafName(path);
	const dot = leaf.lastIndexOf('.');
	return dot > 0 && MARKDOWN_EXTENSIONS.includes(leaf.slice(dot + 1).toLowerCase());
}

export function formatMarkdownSize(bytes: number): string {
	if (bytes < 1024) return `${bytes} B`;
	if (bytes < 1024 * 1024) return `${(bytes / 1024).toFixed(1)} KB`;
	return `${(bytes / (1024 * 1024)).toFixed(1)} MB`;
}

export function markdownTooLargeLine(size: number): string {
	return `${formatMarkdownSize(size)} exceeds the ${formatMarkdownSize(MAX_EDITABLE_MARKDOWN_SIZE)} limit`;
}

export type SaveBannerAction = 'reload' | 'overwrite' | 'recreate' | 'discard' | 'retry';

/** The banner's actions for a pause reason, as far as their callbacks are given. */
export function saveBannerActions(reason: string | null, given: Partial<Record<SaveBannerAction, unknown>>): SaveBannerAction[] {
	if (reason === 'conflict') return (['reload', 'overwrite'] as const).filter((a) => given[a]);
	if (reason === 'missing') return (['recreate', 'discard'] as const).filter((a) => given[a]);
	return ['retry'];
}
