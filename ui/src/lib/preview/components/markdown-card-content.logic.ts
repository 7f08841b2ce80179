// The first part of a Markdown text as a small, bounded block list for cards.
import { markdownInlineText } from 'brenmoor-ui';

export const DEFAULT_MARKDOWN_CARD_TEXT_LENGTH = 900;

export type MarkdownCardHeadingLevel = 1 | 2 | 3 | 4 | 5 | 6;

export type MarkdownCardBlock =
	| { type: 'heading'; level: MarkdownCardHeadingLevel; text: string }
	| { type: 'paragraph'; text: string }
	| { type: 'list'; ordered: boolean; start: number; items: string[] }
	| { type: 'divider' };

const FRONT_MATTER = /^---[ \t]*\n[\s\S]*?\n---[ \t]*(?:\n|$)/;
const HEADING = /^[ \t]{0,3}(#{1,6})[ \t]+(.*)$/;
const BULLET = /^[ \t]*[-+*][ \t]+(.*)$/;
const ORDERED = /^[ \t]*(\d+)[.)][ \t]+(.*)$/;
const FENCE = /^[ \t]*(`{3,}|~{3,})/;
const DIVIDER = /^(?:\*{3,}|-{3,}|_{3,})$/;
const QUOTE = /^[ \t]*>[ \t]?/;

function headingText(raw: string): string {
	return raw.replace(/[ \t]+$/, '').replace(/[ \t]+#+$/, '').replace(/^#+$/, '');
}

function parseBlocks(markdown: string): MarkdownCardBlock[] {
	const lines = markdown.replace(/\r\n?/g, '\n').replace(FRONT_MATTER, '').split('\n');
	const blocks: MarkdownCardBlock[] = [];
	let paragraph: string[] = [];
	let list: { ordered: boolean; start: number; items: string[] } | null = null;
	let inFence = false;

	const endParagraph = () => {
		const text = markdownInlineText(paragraph.join(' '));
		if (text) blocks.push({ type: 'paragraph', text });
		paragraph = [];
	};
	const endList = () => {
		if (list && list.items.length > 0) blocks.push({ type: 'list', ...list });
		list = null;
	};
	const endBoth = () => {
		endParagraph();
		endList();
	};

	for (const line of lines) {
		if (FENCE.test(line)) {
			endBoth();
			inFence = !inFence;
			continue;
		}
		if (inFence) {
			const text = markdownInlineText(line);
			if (text) paragraph.push(text);
			continue;
		}
		if (line.trim() === '') {
			endBoth();
			continue;
		}
		const heading = HEADING.exec(line);
		if (heading) {
			endBoth();
			const text = markdownInlineText(headingText(heading[2]));
			if (text) blocks.push({ type: 'heading', level: heading[1].length as MarkdownCardHeadingLevel, text });
			continue;
		}
		if (DIVIDER.test(line.replace(/[ \t]/g, ''))) {
			endBoth();
			blocks.push({ type: 'divider' });
			continue;
		}
		const ordered = ORDERED.exec(line);
		const bullet = ordered ? null : BULLET.exec(line);
		if (ordered || bullet) {
			endParagraph();
			const isOrdered = ordered !== null;
			if (list && list.ordered !== isOrdered) endList();
			list ??= { ordered: isOrdered, start: ordered ? Number(ordered[1]) : 1, items: [] };
			const text = markdownInlineText(ordered ? ordered[2] : bullet![1]);
			if (text) list.items.push(text);
			continue;
		}
		endList();
		const text = markdownInlineText(line.replace(QUOTE, ''));
		if (text) paragraph.push(text);
	}
	endBoth();
	return blocks;
}

function cut(text: string, budget: number): string {
	if (budget <= 0) return '';
	if (text.length <= budget) return text;
	if (budget === 1) return '…';
	return text.slice(0, budget - 1).replace(/ +$/, '') + '…';
}

/** The card's blocks, their texts spending at most `maxTextLength` characters in order. */
export function markdownCardContentBlocks(markdown: string, maxTextLength = DEFAULT_MARKDOWN_CARD_TEXT_LENGTH): MarkdownCardBlock[] {
	let budget = Math.max(0, maxTextLength);
	let stopped = false;
	/** Pays for one text; a text that does not fit is cut and ends the walk. */
	const spend = (text: string): string => {
		if (budget <= 0) {
			stopped = true;
			return '';
		}
		const kept = cut(text, budget);
		if (kept.length < text.length) {
			budget = 0;
			stopped = true;
		} else {
			budget -= kept.length;
		}
		return kept;
	};
	const out: MarkdownCardBlock[] = [];
	for (const block of parseBlocks(markdown ?? '')) {
		if (stopped) break;
		if (block.type === 'divider') {
			out.push(block);
			continue;
		}
		if (block.type === 'list') {
			const items: string[] = [];
			for (const item of block.items) {
				const text = spend(item);
				if (text) items.push(text);
				if (stopped) break;
			}
			if (items.length > 0) out.push({ ...block, items });
			continue;
		}
		const text = spend(block.text);
		if (text) out.push({ ...block, text });
	}
	return out;
}
