// The turn-into commands of the three containers (quote, callout, toggle) on the block menu.
import { turnIntoCommand, type CommandContext, type EditorCommand } from '../editor/commands';
import type { EditorBlockType } from '../model/types';
import { canNestUnder } from '../model/nesting';
import { findBlockLocation } from '../model/tree';

export type ContainerSourceKind = 'Blockquote' | 'Callout' | 'Toggle';

type Rule = 'childrenIn' | 'noChildren' | 'none';
interface Row {
	word: string;
	label: string;
	target: string;
	rule: Rule;
	/** The kind the children must be allowed under ('childrenIn'). */
	parent?: EditorBlockType;
}

const OWN: Record<ContainerSourceKind, Row[]> = {
	Blockquote: [
		{ word: 'Callout', label: 'Callout', target: 'callout', rule: 'childrenIn', parent: 'callout' },
		{ word: 'Toggle', label: 'Toggle', target: 'toggle', rule: 'childrenIn', parent: 'toggle' }
	],
	Callout: [
		{ word: 'Blockquote', label: 'Blockquote', target: 'blockquote', rule: 'childrenIn', parent: 'blockquote' },
		{ word: 'Toggle', label: 'Toggle', target: 'toggle', rule: 'none' }
	],
	Toggle: [
		{ word: 'Blockquote', label: 'Blockquote', target: 'blockquote', rule: 'childrenIn', parent: 'blockquote' },
		{ word: 'Callout', label: 'Callout', target: 'callout', rule: 'none' }
	]
};

const SHARED: Row[] = [
	{ word: 'Paragraph', label: 'Paragraph', target: 'paragraph', rule: 'childrenIn', parent: 'paragraph' },
	{ word: 'Heading2', label: 'Heading 2', target: 'heading2', rule: 'noChildren' },
	{ word: 'CodeFence', label: 'Code block', target: 'codeFence', rule: 'noChildren' },
	{ word: 'BulletList', label: 'Bullet list', target: 'bulletList', rule: 'childrenIn', parent: 'listItem' },
	{ word: 'NumberedList', label: 'Numbered list', target: 'numberedList', rule: 'childrenIn', parent: 'listItem' },
	{ word: 'HorizontalRule', label: 'Divider', target: 'horizontalRule', rule: 'noChildren' },
	{ word: 'Columns', label: 'Columns', target: 'columns', rule: 'noChildren' },
	{ word: 'Toc', label: 'Table of contents', target: 'toc', rule: 'noChildren' }
];

function allowed(c: CommandContext, row: Row): boolean {
	if (c.blockSynthetic) return false;
	const loc = findBlockLocation(c.editor.document.blocks, c.blockId);
	if (!loc || loc.parent) return false;
	const kids = loc.block.children ?? [];
	if (row.rule === 'noChildren') return kids.length === 0;
	if (row.rule === 'childrenIn') return kids.every((k) => canNestUnder(row.parent!, k.type));
	return true;
}

export function containerTurnIntoCommands(kind: ContainerSourceKind): EditorCommand[] {
	const blockType = kind.toLowerCase() as EditorBlockType;
	return [...OWN[kind], ...SHARED].map((row) =>
		turnIntoCommand(`turnInto${row.word}From${kind}`, row.label, row.target, { blockTypes: [blockType], surfaces: ['blockMenu'], isEnabled: (c) => allowed(c, row) })
	);
}
