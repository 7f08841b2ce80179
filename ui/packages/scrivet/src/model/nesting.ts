import type { EditorBlockType } from './types';

export type ContainerType = 'callout' | 'toggle' | 'blockquote';

export interface ContainerKind {
	type: ContainerType;
	hasTitle: boolean;
	titleEnter: 'insertChild' | 'softNewline';
	bodyFraming: { bodyLinePrefix: string } | { bodyFence: { openPrefix: string; close: string } };
	childAllowlist: readonly EditorBlockType[];
}

const ROOT: readonly EditorBlockType[] = [
	'heading', 'paragraph', 'codeFence', 'listItem', 'blockquote', 'horizontalRule', 'table',
	'callout', 'toggle', 'columns', 'toc', 'fileEmbed', 'bookmark'
];
const LIST_ITEM: readonly EditorBlockType[] = ['listItem', 'paragraph', 'blockquote', 'codeFence', 'callout', 'toggle', 'bookmark'];
const QUOTE: readonly EditorBlockType[] = ['blockquote', 'listItem', 'paragraph', 'codeFence', 'callout', 'toggle', 'bookmark'];
const COLUMN: readonly EditorBlockType[] = [
	'heading', 'paragraph', 'codeFence', 'listItem', 'blockquote', 'horizontalRule', 'table',
	'callout', 'toggle', 'toc', 'fileEmbed', 'bookmark', 'htmlBlock'
];

/** `null` stands for the document root. */
export function nestingAllowlistFor(parent: EditorBlockType | null): readonly EditorBlockType[] | null {
	switch (parent) {
		case null: return ROOT;
		case 'listItem':
		case 'paragraph': return LIST_ITEM;
		case 'blockquote':
		case 'callout':
		case 'toggle': return QUOTE;
		case 'columns': return ['column'];
		case 'column': return COLUMN;
		default: return null;
	}
}

export function canNestUnder(parent: EditorBlockType | null, child: EditorBlockType): boolean {
	return nestingAllowlistFor(parent)?.includes(child) ?? false;
}

const CONTAINERS: Record<ContainerType, ContainerKind> = {
	callout: { type: 'callout', hasTitle: true, titleEnter: 'insertChild', bodyFraming: { bodyLinePrefix: '> ' }, childAllowlist: QUOTE },
	toggle: {
		type: 'toggle', hasTitle: true, titleEnter: 'insertChild',
		bodyFraming: { bodyFence: { openPrefix: '+++ ', close: '+++' } }, childAllowlist: QUOTE
	},
	blockquote: { type: 'blockquote', hasTitle: false, titleEnter: 'softNewline', bodyFraming: { bodyLinePrefix: '> ' }, childAllowlist: QUOTE }
};

export function containerKindFor(type: string): ContainerKind | undefined {
	return Object.prototype.hasOwnProperty.call(CONTAINERS, type) ? CONTAINERS[type as ContainerType] : undefined;
}
