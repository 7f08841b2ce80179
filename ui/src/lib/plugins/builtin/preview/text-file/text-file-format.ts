// Line ends and sizes shared by the text-like previews (text, NFO, HTML, SVG).

/** Text-like previews neither read nor edit files above this size. */
export const MAX_TEXT_PREVIEW_SIZE = 1024 * 1024;

/** CR LF and lone CR become LF. */
export { normalizeLineBreaks as normalizeLineEndings } from '$lib/shared/line-breaks';

/** "N B", else one decimal "KB" below 1 MiB, else one decimal "MB". */
export function formatPreviewSize(bytes: number): string {
	if (bytes < 1024) return `${bytes} B`;
	if (bytes < 1024 * 1024) return `${(bytes / 1024).toFixed(1)} KB`;
	return `${(bytes / (1024 * 1024)).toFixed(1)} MB`;
}

/** The notice under "File too large to ...": "<size> exceeds the <limit> limit". */
export const tooLargeLine = (size: number, limit = MAX_TEXT_PREVIEW_SIZE) =>
	`${formatPreviewSize(size)} exceeds the ${formatPreviewSize(limit)} limit`;

export const isOverTextLimit = (size: number | undefined) => typeof size === 'number' && size > MAX_TEXT_PREVIEW_SIZE;

export const errorMessage = (error: unknown, fallback: string) =>
	error instanceof Error ? error.message : typeof error === 'string' && error !== '' ? error : fallback;

/** The lower-cased text after the last ".", or the empty text. */
export function lowerExtension(name: string): string {
	const base = name.slice(name.lastIndexOf('/') + 1);
	const dot = base.lastIndexOf('.');
	return dot < 0 ? '' : base.slice(dot + 1).toLowerCase();
}
