// The rules of file and folder embeds in Markdown documents.
import { ensureWikiLinkProjectionReady, isExplicitTarget, type WikiLinkIndex } from './wiki-link-index';

export const EMBED_MIN_HEIGHT = 240;
export const EMBED_MAX_HEIGHT = 420;
export const EMBED_NEAR_MARGIN = '600px 0px 600px 0px';

/** The path of an embed's target: at once when known, else once more after the stores are ready. */
export async function resolveFileEmbedTargetPath(
	index: WikiLinkIndex,
	target: string,
	currentFilePath: string | undefined,
	ready: () => Promise<void> = ensureWikiLinkProjectionReady
): Promise<string | null> {
	const first = await index.resolveAsync(target, currentFilePath);
	if (first || isExplicitTarget(target)) return first;
	await ready();
	return index.resolveAsync(target, currentFilePath);
}

export interface EmbedHeightInput {
	error: boolean;
	flowsWithDocument: boolean;
	near: boolean;
	measured: number;
	width: number;
}

/** The content height of an embed in pixels; null lets the content take its natural height. */
export function resolveFileEmbedContentHeight({ error, flowsWithDocument, near, measured, width }: EmbedHeightInput): number | null {
	if (error) return null;
	if (flowsWithDocument) return near ? null : Math.max(EMBED_MIN_HEIGHT, measured);
	return Math.min(EMBED_MAX_HEIGHT, Math.max(EMBED_MIN_HEIGHT, Math.round(width * 0.45)));
}

export const measuredEmbedHeight = (height: number) => Math.max(EMBED_MIN_HEIGHT, Math.ceil(height));

/** A retargeted file embed keeps its label; a folder embed drops it. */
export const fileEmbedRetargetLabel = (isFolder: boolean, label: string | null | undefined) => (isFolder ? null : (label ?? null));
