import type { EditorBlock } from '../../model/types';

/** Three or more of one of "-", "*" or "_", spaces and tabs between them allowed (`- - -`). */
export function isHorizontalRuleLine(line: string): boolean {
	return /^\s*(?:(?:-[ \t]*){3,}|(?:\*[ \t]*){3,}|(?:_[ \t]*){3,})\s*$/.test(line);
}

export function serializeHorizontalRuleBlock(): string {
	return '---';
}

export function horizontalRuleFingerprint(block: EditorBlock): string {
	return `horizontalRule:${block.sourceRange.startLine}:${block.sourceRange.endLine}`;
}
