import type { EditorBlock } from '../../model/types';

export interface FileEmbedBlock {
	target: string;
	label: string | null;
	lineIndex: number;
}

export function parseFileEmbedLine(line: string): { target: string; label: string | null } | null {
	const m = /^\s*!\[\[([^[\]]+)\]\]\s*$/.exec(line);
	if (!m) return null;
	const inner = m[1].trim();
	const bar = inner.indexOf('|');
	const target = (bar < 0 ? inner : inner.slice(0, bar)).trim();
	const label = bar < 0 ? '' : inner.slice(bar + 1).trim();
	if (target === '') return null;
	return { target, label: label === '' ? null : label };
}

export function serializeFileEmbedData(d: { target: string; label: string | null }): string {
	return `![[${d.target}${d.label ? `|${d.label}` : ''}]]`;
}

export function serializeFileEmbedBlock(block: EditorBlock): string {
	return serializeFileEmbedData(block.data);
}

export function fileEmbedFingerprint(block: EditorBlock): string {
	return `fileEmbed:${block.data.target}:${block.data.label ?? ''}`;
}
