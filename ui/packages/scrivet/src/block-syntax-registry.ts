// The block kinds in registry order with the ids of their block specs, and what reconciliation and the inline pass take from each.
import type { EditorBlock, EditorBlockType } from './model/types';
import { applyParagraphInlineSecondPass, paragraphFingerprint } from './block-specs/paragraph/syntax';
import { applyHeadingInlineSecondPass, headingFingerprint } from './block-specs/heading/syntax';
import { listItemFingerprint } from './block-specs/list-item/syntax';
import { applyTableInlineSecondPass, tableFingerprint } from './block-specs/table/syntax';
import { codeFenceFingerprint } from './block-specs/code-fence/syntax';
import { horizontalRuleFingerprint } from './block-specs/horizontal-rule/syntax';
import { calloutFingerprint } from './block-specs/callout/syntax';
import { toggleFingerprint } from './block-specs/toggle/syntax';
import { columnsFingerprint } from './block-specs/columns/syntax';
import { bookmarkFingerprint } from './block-specs/bookmark/syntax';
import type { RichInlineContext } from './inline/context';
import { inlineNodesToPlainText } from './inline/plain';
import { paragraphBlockToPlainText } from './block-specs/paragraph/syntax';

export interface BlockSyntaxSpec {
	type: EditorBlockType;
	id: string;
	reconcileFingerprint?: (block: EditorBlock) => string;
	/** The block with its inline nodes: (block, source, inside a quote or callout, the note's inline context). */
	applyInlineSecondPass?: (block: EditorBlock, source: string, insideBlockquote: boolean, rich: RichInlineContext) => EditorBlock;
}

function quoteFingerprint(b: EditorBlock): string {
	if (b.inlines) return inlineNodesToPlainText(b.inlines);
	const first = b.children?.[0];
	return first ? blockIdentityFingerprint(first) : '';
}

const SPECS: BlockSyntaxSpec[] = [
	{ type: 'frontmatter', id: 'frontmatter', reconcileFingerprint: (b) => `frontmatter:${b.data.entries.length}:${String(b.data.raw).slice(0, 24)}` },
	{ type: 'fileEmbed', id: 'file-embed', reconcileFingerprint: (b) => `fileEmbed:${b.data.target}:${b.data.label ?? ''}` },
	{ type: 'bookmark', id: 'bookmark', reconcileFingerprint: bookmarkFingerprint },
	{ type: 'paragraph', id: 'paragraphs', reconcileFingerprint: paragraphFingerprint, applyInlineSecondPass: applyParagraphInlineSecondPass },
	{ type: 'heading', id: 'header', reconcileFingerprint: headingFingerprint, applyInlineSecondPass: applyHeadingInlineSecondPass },
	{ type: 'listItem', id: 'lists', reconcileFingerprint: listItemFingerprint },
	{ type: 'blockquote', id: 'blockquotes', reconcileFingerprint: quoteFingerprint },
	{ type: 'table', id: 'tables', reconcileFingerprint: tableFingerprint, applyInlineSecondPass: applyTableInlineSecondPass },
	{ type: 'codeFence', id: 'code', reconcileFingerprint: codeFenceFingerprint },
	{ type: 'horizontalRule', id: 'horizontal-rule', reconcileFingerprint: horizontalRuleFingerprint },
	{ type: 'callout', id: 'callout', reconcileFingerprint: (b) => calloutFingerprint(b, blockIdentityFingerprint) },
	{ type: 'toggle', id: 'toggle', reconcileFingerprint: (b) => toggleFingerprint(b, blockIdentityFingerprint) },
	{ type: 'columns', id: 'columns', reconcileFingerprint: (b) => columnsFingerprint(b, blockIdentityFingerprint) },
	{ type: 'toc', id: 'toc', reconcileFingerprint: () => 'toc' },
	{ type: 'htmlBlock', id: 'html-block' }
];

const BY_TYPE = new Map(SPECS.map((s) => [s.type, s]));

export function getBlockSpec(type: string): BlockSyntaxSpec | undefined {
	return BY_TYPE.get(type as EditorBlockType);
}

export function registeredBlockSpecs(): readonly BlockSyntaxSpec[] {
	return SPECS;
}

export function blockIdentityFingerprint(b: EditorBlock): string {
	if (b.type === 'column') return `column:${(b.children ?? []).map(blockIdentityFingerprint).join('|')}`;
	const fp = getBlockSpec(b.type)?.reconcileFingerprint;
	if (fp) return fp(b);
	return `${b.type}:${b.sourceRange.startLine}:${b.sourceRange.endLine}`;
}

export { paragraphBlockToPlainText };
