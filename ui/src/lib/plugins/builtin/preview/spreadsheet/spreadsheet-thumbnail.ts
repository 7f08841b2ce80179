// The 4-column by 10-row picture of a spreadsheet's first rows, drawn in the interface.
import { lowerExtension } from '../text-file/text-file-format';
import { THUMBNAIL_FONT_STACK } from '../text-file/code-thumbnail';
import { contentKey } from '../text-file/thumbnail-cache';
import { parseDelimited, workbookPreviewRows } from './spreadsheet-codec';
import {
	SPREADSHEET_THUMBNAIL_COLS,
	SPREADSHEET_THUMBNAIL_LAYOUT,
	SPREADSHEET_THUMBNAIL_ROWS,
	SPREADSHEET_THUMBNAIL_SIZE_CAP,
	WORKBOOK_EXTENSIONS
} from './spreadsheet-constants';

export type SpreadsheetThumbnailResult = { ok: true; dataUrl: string } | { ok: false; reason: 'oversized' | 'parse_failed' | 'render_failed' };

export interface SpreadsheetThumbnailFile {
	path: string;
	name: string;
	size?: number;
	modified?: number | null;
}

export interface SpreadsheetThumbnailReader {
	readText(path: string): Promise<string>;
	readBytes(path: string): Promise<Uint8Array>;
}

const grids = new Map<string, string[][]>();
const pictures = new Map<string, string>();
const pending = new Map<string, Promise<SpreadsheetThumbnailResult>>();

export const spreadsheetWidth = (size: number) => Math.min(1024, Math.max(256, Math.round(Number.isFinite(size) ? size : 256)));

export const spreadsheetRenderKey = (file: SpreadsheetThumbnailFile, size: number) =>
	`${contentKey(file)}\0${spreadsheetWidth(size)}\0${SPREADSHEET_THUMBNAIL_LAYOUT}`;

export const cachedSpreadsheetThumbnail = (file: SpreadsheetThumbnailFile, size: number) => pictures.get(spreadsheetRenderKey(file, size));

/** Exactly 10 rows of 4 texts, the empty text where the sheet has none. */
export function thumbnailGrid(rows: unknown[][]): string[][] {
	return Array.from({ length: SPREADSHEET_THUMBNAIL_ROWS }, (_, r) =>
		Array.from({ length: SPREADSHEET_THUMBNAIL_COLS }, (_, c) => {
			const value = rows[r]?.[c];
			return value === null || value === undefined ? '' : String(value);
		})
	);
}

/** CSV and TSV text cut to its first 10 lines (split at LF or CR LF), parsed to 10 rows at most. */
export async function delimitedThumbnailRows(text: string, delimiter: string): Promise<string[][]> {
	const head = text.split(/\r?\n/).slice(0, SPREADSHEET_THUMBNAIL_ROWS).join('\n');
	if (head.trim() === '') return [];
	return (await parseDelimited(head, delimiter, SPREADSHEET_THUMBNAIL_ROWS)).rows;
}

async function readGrid(file: SpreadsheetThumbnailFile, reader: SpreadsheetThumbnailReader): Promise<string[][]> {
	const key = contentKey(file);
	const cached = grids.get(key);
	if (cached) return cached;
	const ext = lowerExtension(file.name || file.path);
	let rows: string[][];
	if (ext === 'csv' || ext === 'tsv') rows = await delimitedThumbnailRows(await reader.readText(file.path), ext === 'csv' ? ',' : '\t');
	else if (WORKBOOK_EXTENSIONS.includes(ext)) rows = await workbookPreviewRows(await reader.readBytes(file.path), SPREADSHEET_THUMBNAIL_ROWS);
	else throw new Error(`Not a spreadsheet: ${file.name}`);
	const grid = thumbnailGrid(rows);
	grids.set(key, grid);
	return grid;
}

function themeColour(name: string, fallback: string): string {
	const value = getComputedStyle(document.documentElement).getPropertyValue(name).trim();
	return value || fallback;
}

/** The text, shortened until it and "…" fit the width ("…" alone when nothing does). */
export function fitText(text: string, width: number, measure: (t: string) => number): string {
	if (measure(text) <= width) return text;
	let n = text.length;
	while (n > 0 && measure(`${text.slice(0, n)}…`) > width) n--;
	return n > 0 ? `${text.slice(0, n)}…` : '…';
}

export function drawSpreadsheetThumbnail(grid: string[][], size: number, pixelRatio = globalThis.devicePixelRatio || 1): string | null {
	const width = spreadsheetWidth(size);
	const height = (width * 4) / 3;
	const cellWidth = width / SPREADSHEET_THUMBNAIL_COLS;
	const cellHeight = height / SPREADSHEET_THUMBNAIL_ROWS;
	const fontSize = Math.max(8, Math.min(cellHeight * 0.36, width / 26));
	const inset = Math.max(2, Math.floor(cellWidth * 0.08));
	const canvas = document.createElement('canvas');
	canvas.width = Math.round(width * pixelRatio);
	canvas.height = Math.round(height * pixelRatio);
	const ctx = canvas.getContext('2d');
	if (!ctx) return null;
	ctx.scale(pixelRatio, pixelRatio);
	const base = themeColour('--color-surface-base', '#1a1a1a');
	const raised = themeColour('--color-surface-raised', '#242424');
	const border = themeColour('--color-border-muted', '#2e2e2e');
	const text = themeColour('--color-txt-secondary', '#b0b0b0');
	ctx.fillStyle = base;
	ctx.fillRect(0, 0, width, height);
	ctx.fillStyle = raised;
	ctx.fillRect(0, 0, width, cellHeight);
	ctx.textBaseline = 'middle';
	ctx.textAlign = 'left';
	ctx.fillStyle = text;
	grid.forEach((row, r) => {
		ctx.font = `${r === 0 ? '600 ' : ''}${fontSize}px ${THUMBNAIL_FONT_STACK}`;
		row.forEach((value, c) => {
			const shown = fitText(value, cellWidth - inset * 2, (t) => ctx.measureText(t).width);
			ctx.fillText(shown, c * cellWidth + inset, r * cellHeight + cellHeight / 2);
		});
	});
	ctx.fillStyle = border;
	for (let c = 1; c < SPREADSHEET_THUMBNAIL_COLS; c++) ctx.fillRect(Math.round(c * cellWidth), 0, 1, height);
	for (let r = 1; r < SPREADSHEET_THUMBNAIL_ROWS; r++) ctx.fillRect(0, Math.round(r * cellHeight), width, 1);
	return canvas.toDataURL('image/png');
}

export function loadSpreadsheetThumbnail(
	file: SpreadsheetThumbnailFile,
	size: number,
	reader: SpreadsheetThumbnailReader
): Promise<SpreadsheetThumbnailResult> {
	if (typeof file.size === 'number' && file.size > SPREADSHEET_THUMBNAIL_SIZE_CAP) return Promise.resolve({ ok: false, reason: 'oversized' });
	const key = spreadsheetRenderKey(file, size);
	const hit = pictures.get(key);
	if (hit) return Promise.resolve({ ok: true, dataUrl: hit });
	const running = pending.get(key);
	if (running) return running;
	const run = (async (): Promise<SpreadsheetThumbnailResult> => {
		let grid: string[][];
		try {
			grid = await readGrid(file, reader);
		} catch {
			grids.delete(contentKey(file));
			return { ok: false, reason: 'parse_failed' };
		}
		try {
			const dataUrl = drawSpreadsheetThumbnail(grid, size);
			if (!dataUrl) return { ok: false, reason: 'render_failed' };
			pictures.set(key, dataUrl);
			return { ok: true, dataUrl };
		} catch {
			return { ok: false, reason: 'render_failed' };
		}
	})().finally(() => pending.delete(key));
	pending.set(key, run);
	return run;
}
