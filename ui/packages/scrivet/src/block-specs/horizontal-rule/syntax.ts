import type { EditorBlock } from '../../model/types';

export function isHorizontalRuleLine(line: string): boolean {
	return /^\s*(?:-{3,}|\*{3,}|_{3,})\s*$/.test(line);
}

export function serializeHorizontalRuleBlock(): string {
	return '---';
}

export function horizontalRuleFingerprint(block: EditorBlock): string {
	return `horizontalRule:${block.sourceRange.startLine}:${block.sourceRange.endLine}`;
}
