// Each kind's spec: its reading rules from the syntax registry, plus its edit component and commands.
import type { Component } from 'svelte';
import type { EditorBlock, EditorBlockType } from '../model/types';
import { getBlockSpec as getSyntaxSpec, type BlockSyntaxSpec } from '../block-syntax-registry';
import type { BlockEditProps } from './edit-props';
import type { EditorCommand } from '../editor/commands';
import ParagraphEdit from './paragraph/ParagraphEdit.svelte';
import HeadingEdit from './heading/HeadingEdit.svelte';
import ListItemEdit from './list/ListItemEdit.svelte';
import BlockquoteEdit from './blockquote/BlockquoteEdit.svelte';
import CalloutEdit from './callout/CalloutEdit.svelte';
import ToggleEdit from './toggle/ToggleEdit.svelte';
import TableEdit from './table/TableEdit.svelte';
import ColumnsEdit from './columns/ColumnsEdit.svelte';
import CodeFenceEdit from './code-fence/CodeFenceEdit.svelte';
import FrontmatterEdit from './frontmatter/FrontmatterEdit.svelte';
import TocEdit from './toc/TocEdit.svelte';
import HorizontalRule from './horizontal-rule/HorizontalRule.svelte';
import HtmlBlockEdit from './html-block/HtmlBlockEdit.svelte';
import BookmarkEdit from './bookmark/BookmarkEdit.svelte';
import FileEmbedEdit from './file-embed/FileEmbedEdit.svelte';
import FallbackBlock from './FallbackBlock.svelte';
import ParagraphRender from './paragraph/ParagraphRender.svelte';
import HeadingRender from './heading/HeadingRender.svelte';
import ListItemRender from './list/ListItemRender.svelte';
import BlockquoteRender from './blockquote/BlockquoteRender.svelte';
import CalloutRender from './callout/CalloutRender.svelte';
import ToggleRender from './toggle/ToggleRender.svelte';
import TableRender from './table/TableRender.svelte';
import ColumnsRender from './columns/ColumnsRender.svelte';
import CodeFenceRender from './code-fence/CodeFenceRender.svelte';
import FrontmatterRender from './frontmatter/FrontmatterRender.svelte';
import TocRender from './toc/TocRender.svelte';
import HtmlBlockRender from './html-block/HtmlBlockRender.svelte';
import BookmarkRender from './bookmark/BookmarkRender.svelte';
import FileEmbedRender from './file-embed/FileEmbedRender.svelte';
import FallbackRender from './FallbackRender.svelte';
import type { BlockRenderProps } from './render-props';
import { paragraphCommands } from './paragraph/commands';
import { headingCommands } from './heading/commands';
import { listItemCommands } from './list/commands';
import { blockquoteCommands } from './blockquote/commands';
import { calloutCommands } from './callout/commands';
import { toggleCommands } from './toggle/commands';
import { codeFenceCommands } from './code-fence/commands';
import { horizontalRuleCommands } from './horizontal-rule/commands';
import { tocCommands } from './toc/commands';
import { htmlBlockCommands } from './html-block/commands';
import { bookmarkCommands } from './bookmark/commands';

export interface BlockSpec {
	type: EditorBlockType;
	id: string;
	/** The kind's read-only renderer. */
	render: Component<BlockRenderProps>;
	editComponent: Component<BlockEditProps>;
	commands: EditorCommand[];
	container?: { kind: 'callout' | 'toggle' | 'blockquote' };
	syntax?: BlockSyntaxSpec;
	toRenderBlock(block: EditorBlock): RenderBlockView;
}

/** A top-level block as a renderer takes it. */
export interface RenderBlockView {
	id: string;
	pluginId: string;
	data: EditorBlock;
	render: Component<BlockRenderProps>;
}

const ORDER: [EditorBlockType, string][] = [
	['frontmatter', 'frontmatter'],
	['fileEmbed', 'file-embed'],
	['bookmark', 'bookmark'],
	['paragraph', 'paragraphs'],
	['heading', 'header'],
	['listItem', 'lists'],
	['blockquote', 'blockquotes'],
	['table', 'tables'],
	['codeFence', 'code'],
	['horizontalRule', 'horizontal-rule'],
	['callout', 'callout'],
	['toggle', 'toggle'],
	['columns', 'columns'],
	['toc', 'toc'],
	['htmlBlock', 'html-block']
];

const EDIT: Partial<Record<EditorBlockType, Component<BlockEditProps>>> = {
	paragraph: ParagraphEdit,
	heading: HeadingEdit,
	listItem: ListItemEdit,
	blockquote: BlockquoteEdit,
	table: TableEdit,
	callout: CalloutEdit,
	toggle: ToggleEdit,
	columns: ColumnsEdit,
	codeFence: CodeFenceEdit,
	frontmatter: FrontmatterEdit,
	toc: TocEdit,
	horizontalRule: HorizontalRule,
	htmlBlock: HtmlBlockEdit,
	bookmark: BookmarkEdit,
	fileEmbed: FileEmbedEdit
};
const RENDER: Partial<Record<EditorBlockType, Component<BlockRenderProps>>> = {
	paragraph: ParagraphRender,
	heading: HeadingRender,
	listItem: ListItemRender,
	blockquote: BlockquoteRender,
	table: TableRender,
	callout: CalloutRender,
	toggle: ToggleRender,
	columns: ColumnsRender,
	codeFence: CodeFenceRender,
	frontmatter: FrontmatterRender,
	toc: TocRender,
	horizontalRule: HorizontalRule,
	htmlBlock: HtmlBlockRender,
	bookmark: BookmarkRender,
	fileEmbed: FileEmbedRender
};
const COMMANDS: Partial<Record<EditorBlockType, EditorCommand[]>> = {
	paragraph: paragraphCommands,
	heading: headingCommands,
	listItem: listItemCommands,
	blockquote: blockquoteCommands,
	callout: calloutCommands,
	toggle: toggleCommands,
	codeFence: codeFenceCommands,
	horizontalRule: horizontalRuleCommands,
	toc: tocCommands,
	htmlBlock: htmlBlockCommands,
	bookmark: bookmarkCommands
};
const CONTAINERS = new Set<EditorBlockType>(['callout', 'toggle', 'blockquote']);

const SPECS: BlockSpec[] = ORDER.map(([type, id]) => {
	const render = RENDER[type] ?? FallbackRender;
	return {
		type,
		id,
		render,
		toRenderBlock: (block: EditorBlock) => ({ id: block.id, pluginId: id, data: block, render }),
		editComponent: EDIT[type] ?? (FallbackBlock as Component<BlockEditProps>),
		commands: COMMANDS[type] ?? [],
		...(CONTAINERS.has(type) ? { container: { kind: type as 'callout' | 'toggle' | 'blockquote' } } : {}),
		syntax: getSyntaxSpec(type)
	};
});

export function getBlockSpec(type: string): BlockSpec | undefined {
	return SPECS.find((s) => s.type === type);
}

export function containerSpecFor(type: string): BlockSpec['container'] | undefined {
	return getBlockSpec(type)?.container;
}

export function registeredContainerTypes(): EditorBlockType[] {
	return SPECS.filter((s) => s.container).map((s) => s.type);
}

export function registeredBlockSpecs(): readonly BlockSpec[] {
	return SPECS;
}

export function registeredRenderAdapters(): { id: string; name: string }[] {
	return SPECS.map((s) => ({ id: s.id, name: s.type }));
}
