// Tile geometry shared by the card views: cell widths, caption estimates, frames and rows.

export type ThumbnailOrientation = 'landscape' | 'square' | 'portrait';
export type CardPreview = 'thumbnail' | 'note' | 'none';

/** Height of a frame as a share of its width. */
export const ORIENTATION_HEIGHT_RATIO: Record<ThumbnailOrientation, number> = { landscape: 9 / 16, square: 1, portrait: 1.5 };

export const ACTIVE_SIZE_CEILING = 92;
export const CONTENT_PADDING = 8;
export const OVERSCAN_ROWS = 2;
export const MIN_ROW_HEIGHT = 40;
export const NAME_LINE_HEIGHT = 24;
export const CAPTION_LINE = 20;
export const CAPTION_PADDING = 12;
export const MAX_NOTE_BYTES = 1_048_576;

export const tileGap = (chrome: boolean) => (chrome ? 12 : 4);
export const inlineAllowance = (chrome: boolean) => (chrome ? 100 : 32);

/** The smallest width of a tile, in pixels. */
export function cellWidth(itemSize: number, chrome: boolean, captionHeight: number, orientation: ThumbnailOrientation): number {
	const size = Math.max(0, itemSize);
	const scale = Math.min(1, size / ACTIVE_SIZE_CEILING);
	const geometry = size < ACTIVE_SIZE_CEILING ? ACTIVE_SIZE_CEILING : size;
	const base = (geometry + inlineAllowance(chrome)) * scale;
	if (captionHeight <= 0) return Math.ceil(base);
	return Math.ceil(base + (captionHeight / ORIENTATION_HEIGHT_RATIO[orientation]) * scale);
}

/** The caption block's estimated height: the name line, the caption lines, padding. */
export function captionHeightEstimate(nameVisible: boolean, captionLines: number, compact: boolean): number {
	const lines = compact ? Math.ceil(captionLines / 2) : captionLines;
	return Math.ceil((nameVisible ? NAME_LINE_HEIGHT : 0) + CAPTION_LINE * lines + CAPTION_PADDING);
}

export function columnCount(scrollerWidth: number, cell: number, gap: number): number {
	return Math.max(1, Math.floor((Math.max(0, scrollerWidth - 2 * CONTENT_PADDING) + gap) / (cell + gap)));
}

/** With card chrome tiles share the row; without, each is exactly the cell width. */
export function columnTemplate(chrome: boolean, cell: number): string {
	return chrome ? `repeat(auto-fill, minmax(min(${cell}px, 100%), 1fr))` : `repeat(auto-fill, ${cell}px)`;
}

export interface GridRow<T> {
	key: string;
	items: T[];
}

export function gridRows<T extends { path: string }>(files: readonly T[], columns: number): GridRow<T>[] {
	const rows: GridRow<T>[] = [];
	const n = Math.max(1, columns);
	for (let i = 0; i < files.length; i += n) {
		const items = files.slice(i, i + n);
		rows.push({ key: items.map((f) => f.path).join('\n'), items });
	}
	return rows;
}

export function estimatedRowHeight(preview: CardPreview, cell: number, captionHeight: number, orientation: ThumbnailOrientation, gap: number): number {
	const body = preview === 'none' ? captionHeight : cell * ORIENTATION_HEIGHT_RATIO[orientation];
	return Math.ceil(Math.max(MIN_ROW_HEIGHT, body)) + gap;
}

/** The type icon drawn in place of a thumbnail. */
export function fallbackIconSize(edge: number | null | undefined): number {
	const e = edge && edge > 0 ? edge : 128;
	return Math.round(Math.min(Math.max(e * 0.78, 24), e - 8));
}

export const parentIconSize = (itemSize: number) => Math.min(28, 0.4 * itemSize);

/** Whether the span from `start` to `end` overlaps the window from `top` to `bottom`. */
export const spanInSight = (start: number, end: number, top: number, bottom: number): boolean => end > top && start < bottom;
