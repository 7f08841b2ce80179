// Rules of the data table's built-in cell editors.
import type { CellOption } from './table-model';

export const OPTION_COLORS = ['#ef4444', '#f97316', '#eab308', '#22c55e', '#06b6d4', '#3b82f6', '#8b5cf6', '#ec4899', '#737373'];
export const DEFAULT_OPTION_COLOR = '#737373';

/** Keeps only digits, one decimal point and a leading minus. */
export function sanitizeNumberInput(text: string): string {
	let out = '';
	let point = false;
	for (const [i, ch] of [...text].entries()) {
		if (ch >= '0' && ch <= '9') out += ch;
		else if (ch === '.' && !point) {
			point = true;
			out += ch;
		} else if (ch === '-' && i === 0) out += ch;
	}
	return out;
}

/** The committed number: the empty text and text that is no number give no value. */
export function parseNumberCommit(text: string): number | null {
	const t = text.trim();
	if (t === '') return null;
	const n = Number(t);
	return Number.isFinite(n) ? n : null;
}

function pad(n: number): string {
	return String(n).padStart(2, '0');
}

export function formatDateCell(ms: number | null | undefined, includeTime = false): string {
	if (ms === null || ms === undefined || !Number.isFinite(ms)) return '';
	const d = new Date(ms);
	let text = `${d.getFullYear()}/${pad(d.getMonth() + 1)}/${pad(d.getDate())}`;
	if (includeTime) {
		const h = d.getHours() % 12 === 0 ? 12 : d.getHours() % 12;
		text += ` ${h}:${pad(d.getMinutes())} ${d.getHours() < 12 ? 'AM' : 'PM'}`;
	}
	return text;
}

export interface DateCellValue {
	start: number | null;
	end?: number | null;
	includeTime?: boolean;
}

export function readDateCell(value: unknown): DateCellValue {
	if (typeof value === 'number') return { start: value };
	if (value && typeof value === 'object' && 'start' in value) return value as DateCellValue;
	return { start: null };
}

export function dateCellText(value: unknown): string {
	const v = readDateCell(value);
	const start = formatDateCell(v.start, v.includeTime);
	if (!start) return '';
	const end = formatDateCell(v.end, v.includeTime);
	return end ? `${start} → ${end}` : start;
}

export function matchingOptions(options: CellOption[], query: string): CellOption[] {
	const q = query.trim().toLowerCase();
	return q ? options.filter((o) => o.label.toLowerCase().includes(q)) : options;
}

export function canCreateOption(options: CellOption[], query: string, hasCreate: boolean): boolean {
	const q = query.trim().toLowerCase();
	return hasCreate && q !== '' && !options.some((o) => o.label.toLowerCase() === q);
}

export function randomOptionColor(random: () => number = Math.random): string {
	return OPTION_COLORS[Math.min(OPTION_COLORS.length - 1, Math.floor(random() * OPTION_COLORS.length))];
}

export function toggleInList(list: readonly string[], id: string): string[] {
	return list.includes(id) ? list.filter((x) => x !== id) : [...list, id];
}

/** Where a cell's floating panel goes: 4px below, flipped above when too little room, 8px inside. */
export function cellPanelPosition(
	trigger: { left: number; top: number; bottom: number },
	panel: { width: number; height: number },
	viewport: { width: number; height: number },
	needBelow: number
): { left: number; top: number } {
	const below = viewport.height - trigger.bottom;
	const top = below < needBelow + 8 ? Math.max(8, trigger.top - 4 - panel.height) : trigger.bottom + 4;
	const left = Math.max(8, Math.min(trigger.left, viewport.width - 8 - panel.width));
	return { left, top };
}
