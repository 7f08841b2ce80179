// The records every part of the block editor shares. Offsets are UTF-16 indices; lines are 0-based.

export type EditorBlockType =
	| 'frontmatter'
	| 'fileEmbed'
	| 'bookmark'
	| 'paragraph'
	| 'heading'
	| 'listItem'
	| 'blockquote'
	| 'table'
	| 'codeFence'
	| 'horizontalRule'
	| 'callout'
	| 'toggle'
	| 'columns'
	| 'column'
	| 'toc'
	| 'htmlBlock';

export interface SourceRange {
	start: number;
	end: number;
	startLine: number;
	endLine: number;
	synthetic?: boolean;
}

/** The delimiters a mark was typed with, around its content: written back as they were typed. */
export interface TypedMarkup {
	open: string;
	close: string;
}

export type InlineNode =
	| { type: 'text'; text: string; sourceRange: SourceRange }
	| { type: 'code'; text: string; sourceRange: SourceRange; markup?: TypedMarkup }
	| { type: 'htmlTag'; text: string; sourceRange: SourceRange }
	/** A backslash escape or a character reference, `text` as typed (`\*`, `&amp;`); shown as its character. */
	| { type: 'charRef'; text: string; sourceRange: SourceRange }
	| { type: 'emphasis'; children: InlineNode[]; sourceRange: SourceRange; markup?: TypedMarkup }
	| { type: 'strong'; children: InlineNode[]; sourceRange: SourceRange; markup?: TypedMarkup }
	| { type: 'strikethrough'; children: InlineNode[]; sourceRange: SourceRange; markup?: TypedMarkup }
	| { type: 'highlight'; color: string | null; children: InlineNode[]; sourceRange: SourceRange; markup?: TypedMarkup }
	| { type: 'autolink'; href: string; sourceRange: SourceRange }
	| { type: 'wikiLink'; target: string; label: string; sourceRange: SourceRange }
	| { type: 'mention'; kind: 'page' | 'user'; name: string; sourceRange: SourceRange }
	| { type: 'icon'; prefix: string; name: string; href?: string; sourceRange: SourceRange }
	| {
			type: 'link';
			children: InlineNode[];
			href: string | null;
			title: string | null;
			referenceLabel?: string;
			sourceRange: SourceRange;
			markup?: TypedMarkup;
	  }
	| {
			type: 'image';
			children: InlineNode[];
			href: string | null;
			title: string | null;
			displayWidth: number | 'full' | null;
			floatAlign: 'left' | 'center' | 'right' | null;
			sourceRange: SourceRange;
	  };

export type InlineNodeType = InlineNode['type'];

export interface ParagraphLine {
	text: string;
	softBreakAfter: boolean;
}

export interface EditorBlock {
	type: EditorBlockType;
	id: string;
	sourceRange: SourceRange;
	// The kind's own fields; each kind's syntax module gives their shape.
	// eslint-disable-next-line @typescript-eslint/no-explicit-any
	data: any;
	inlines?: InlineNode[];
	children?: EditorBlock[];
}

export interface EditorDocument {
	source: string;
	fileName: string | null;
	blocks: EditorBlock[];
	parseWarnings: string[];
}

export interface SourceSelection {
	anchor: number;
	focus: number;
}

export interface TableCellAddress {
	row: number;
	col: number;
}

export interface DocumentSelection {
	blockId: string;
	plain?: { start: number; end: number };
	tableCell?: TableCellAddress;
}

export const SYNTHETIC_INLINE_RANGE: SourceRange = { start: -1, end: -1, startLine: -1, endLine: -1, synthetic: true };

export function syntheticInlineRange(): SourceRange {
	return { ...SYNTHETIC_INLINE_RANGE };
}

export function isSourceAnchored(block: EditorBlock): boolean {
	return !block.sourceRange.synthetic && block.sourceRange.start >= 0;
}

export function clampSourceSelection(sel: SourceSelection, length: number): SourceSelection {
	const clamp = (n: number) => Math.max(0, Math.min(length, n));
	return { anchor: clamp(sel.anchor), focus: clamp(sel.focus) };
}

export function normalizedSelectionRange(sel: SourceSelection): { start: number; end: number } {
	return { start: Math.min(sel.anchor, sel.focus), end: Math.max(sel.anchor, sel.focus) };
}
