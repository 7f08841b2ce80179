// Writing one front matter value back into the header's exact text; every other byte stays.
import type { EditorBlock } from '../../model/types';
import type { FrontmatterEntry } from './syntax';

const NUMBER_LIKE = /^[+-]?(?:\d+(?:\.\d*)?|\.\d+)(?:[eE][+-]?\d+)?$/;

/** Whether a plain string must be written in double quotes to read back as the same string. */
export function needsDoubleQuote(text: string): boolean {
	if (text === '') return false;
	if (text === 'true' || text === 'false' || text === 'null' || text === '~') return true;
	if (NUMBER_LIKE.test(text)) return true;
	if (/^\s|\s$/.test(text) || /[\n\t]/.test(text)) return true;
	if ('-?:,[]{}#&*!|>\'"%@`'.includes(text[0])) return true;
	return /:(?:\s|$)/.test(text) || /\s#/.test(text);
}

export function serializeBoolean(value: boolean): string {
	return value ? 'true' : 'false';
}

export function serializeNumber(value: number): string {
	return Number.isFinite(value) ? String(value) : '0';
}

/** A string in the quote style it was read with; an unquoted one gains double quotes only where needed. */
export function serializeString(value: string, quote: FrontmatterEntry['quote']): string {
	const double = () => `"${value.replace(/\\/g, '\\\\').replace(/"/g, '\\"').replace(/\n/g, '\\n').replace(/\t/g, '\\t')}"`;
	if (quote === '"') return double();
	if (quote === "'") return `'${value.replace(/'/g, "''")}'`;
	return needsDoubleQuote(value) ? double() : value;
}

export function frontmatterTypeIcon(entry: FrontmatterEntry): string {
	if (!entry.editable) return 'brenmoor-mono:properties';
	if (entry.valueType === 'boolean') return 'brenmoor-mono:checkbox';
	if (entry.valueType === 'number') return 'brenmoor-mono:number';
	return 'brenmoor-mono:text';
}

export type FrontmatterValue = { type: 'boolean'; value: boolean } | { type: 'number'; value: number } | { type: 'string'; value: string };

/**
 * The header's text with one entry's value replaced, or null when nothing changes or the edit is
 * refused (an entry that is not editable, a value of another type, positions outside the header).
 */
export function editFrontmatterRaw(block: EditorBlock, entry: FrontmatterEntry, next: FrontmatterValue): string | null {
	if (block.type !== 'frontmatter' || !entry.editable || next.type !== entry.valueType) return null;
	const raw: string = block.data.raw;
	const base = block.sourceRange.start;
	const start = entry.valueStart - base;
	const end = entry.valueEnd - base;
	if (start < 0 || end < start || end > raw.length) return null;
	let text = next.type === 'boolean' ? serializeBoolean(next.value) : next.type === 'number' ? serializeNumber(next.value) : serializeString(next.value, entry.quote);
	// A key written with nothing after its colon gets one space before the value.
	if (start === end && raw[start - 1] === ':' && text !== '') text = ` ${text}`;
	const out = raw.slice(0, start) + text + raw.slice(end);
	return out === raw ? null : out;
}
