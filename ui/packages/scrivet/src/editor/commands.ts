// Editor commands: the core ones, each kind's, and their filtering by surface.
import type { MarkdownEditor } from './markdown-editor.svelte';
import type { EditorBlockType } from '../model/types';
import type { InlineWrapKind } from '../model/inline/inline-edits';
import type { ContextMenuManager, MenuItem } from 'brenmoor-ui';
import { findBlockLocation } from '../model/tree';

export type CommandGroup = 'structure' | 'turnInto' | 'inline';
export type CommandSurface = 'blockMenu' | 'slash';
export type SlashSection = 'text' | 'lists' | 'blocks' | 'other';

export interface CommandContext {
	editor: MarkdownEditor;
	blockId: string;
	blockType: EditorBlockType;
	blockSynthetic: boolean;
	canMoveUp: boolean;
	canMoveDown: boolean;
	isNested: boolean;
	parentId?: string | null;
	parentType?: EditorBlockType | null;
	topLevelBlockId?: string;
	slashKind?: string;
}

/** The context of a block's commands; a row passes what it already knows of its place. */
export function blockCommandContext(
	editor: MarkdownEditor,
	blockId: string,
	known: Partial<Pick<CommandContext, 'blockSynthetic' | 'canMoveUp' | 'canMoveDown'>> = {}
): CommandContext | null {
	const loc = findBlockLocation(editor.document.blocks, blockId);
	if (!loc) return null;
	return {
		editor,
		blockId,
		blockType: loc.block.type,
		blockSynthetic: known.blockSynthetic ?? (!!loc.block.sourceRange.synthetic || loc.block.sourceRange.start < 0),
		canMoveUp: known.canMoveUp ?? loc.index > 0,
		canMoveDown: known.canMoveDown ?? loc.index < loc.siblings.length - 1,
		isNested: !!loc.parent,
		parentId: loc.parent?.id ?? null,
		parentType: loc.parent?.type ?? null,
		topLevelBlockId: editor.document.blocks[loc.topLevelIndex]?.id ?? blockId
	};
}

export interface EditorCommand {
	id: string;
	label: string;
	group: CommandGroup;
	surfaces: CommandSurface[];
	blockTypes?: EditorBlockType[];
	nestedOnly?: boolean;
	slashKinds?: string[];
	slashSection?: SlashSection;
	isEnabled(ctx: CommandContext): boolean;
	isToggled?(ctx: CommandContext): boolean;
	run(ctx: CommandContext): void;
	shortcut?: { ariaKeyShortcuts: string };
}

export const SLASH_SECTIONS: { key: SlashSection; label: string }[] = [
	{ key: 'text', label: 'Text' },
	{ key: 'lists', label: 'Lists' },
	{ key: 'blocks', label: 'Blocks' },
	{ key: 'other', label: 'Other' }
];

const INLINE_TYPES: EditorBlockType[] = ['paragraph', 'heading', 'listItem', 'blockquote'];

function inlineCommand(id: string, label: string, kind: InlineWrapKind): EditorCommand {
	return {
		id,
		label,
		group: 'inline',
		surfaces: ['blockMenu'],
		blockTypes: INLINE_TYPES,
		isEnabled: (c) => {
			const p = c.editor.getDocumentSelectionPlain(c.blockId);
			return !c.blockSynthetic && !!p && p.start !== p.end;
		},
		run: (c) => {
			const p = c.editor.getDocumentSelectionPlain(c.blockId);
			if (p) c.editor.applyInlineWrapAtBlock(c.blockId, p.start, p.end, kind, kind === 'link' ? '' : null);
		}
	};
}

export const CORE_COMMANDS: EditorCommand[] = [
	{ id: 'duplicateBlock', label: 'Duplicate', group: 'structure', surfaces: ['blockMenu'], isEnabled: (c) => !c.blockSynthetic, run: (c) => void c.editor.duplicateBlockById(c.blockId) },
	{ id: 'deleteBlock', label: 'Delete', group: 'structure', surfaces: ['blockMenu'], isEnabled: () => true, run: (c) => void c.editor.deleteBlockById(c.blockId) },
	{
		id: 'moveBlockUp',
		label: 'Move up',
		group: 'structure',
		surfaces: ['blockMenu'],
		shortcut: { ariaKeyShortcuts: 'Alt+Shift+ArrowUp' },
		isEnabled: (c) => c.canMoveUp && !c.blockSynthetic,
		run: (c) => void c.editor.moveBlockSiblingById(c.blockId, 'up')
	},
	{
		id: 'moveBlockDown',
		label: 'Move down',
		group: 'structure',
		surfaces: ['blockMenu'],
		shortcut: { ariaKeyShortcuts: 'Alt+Shift+ArrowDown' },
		isEnabled: (c) => c.canMoveDown && !c.blockSynthetic,
		run: (c) => void c.editor.moveBlockSiblingById(c.blockId, 'down')
	},
	inlineCommand('inlineBold', 'Bold', 'strong'),
	inlineCommand('inlineItalic', 'Italic', 'emphasis'),
	inlineCommand('inlineCode', 'Code', 'code'),
	inlineCommand('inlineLink', 'Link', 'link'),
	inlineCommand('inlineStrikethrough', 'Strikethrough', 'strikethrough'),
	inlineCommand('inlineHighlight', 'Highlight', 'highlight')
];

/** A turn-into command running `turnBlockIntoById`. */
export function turnIntoCommand(id: string, label: string, target: string, opts: { blockTypes: EditorBlockType[]; slashSection?: SlashSection; surfaces?: CommandSurface[]; isEnabled?: (c: CommandContext) => boolean }): EditorCommand {
	return {
		id,
		label,
		group: 'turnInto',
		surfaces: opts.surfaces ?? ['blockMenu', 'slash'],
		blockTypes: opts.blockTypes,
		slashSection: opts.slashSection,
		isEnabled: opts.isEnabled ?? (() => true),
		run: (c) => void c.editor.turnBlockIntoById(c.blockId, target)
	};
}

export function getCommandsForSurface(surface: CommandSurface, ctx: CommandContext, specCommands: EditorCommand[][]): EditorCommand[] {
	return [CORE_COMMANDS, ...specCommands].flat().filter(
		(c) =>
			c.surfaces.includes(surface) &&
			(!c.nestedOnly || ctx.isNested) &&
			(!c.blockTypes || c.blockTypes.includes(ctx.blockType)) &&
			(surface !== 'slash' || !c.slashKinds || (ctx.slashKind !== undefined && c.slashKinds.includes(ctx.slashKind)))
	);
}

export function commandsByGroup(commands: EditorCommand[]): { group: CommandGroup; commands: EditorCommand[] }[] {
	return (['structure', 'turnInto', 'inline'] as const).map((group) => ({ group, commands: commands.filter((c) => c.group === group) })).filter((g) => g.commands.length > 0);
}

const ICONS: Record<string, string> = {
	duplicateBlock: 'brenmoor-mono:copy',
	deleteBlock: 'brenmoor-mono:trash',
	moveBlockUp: 'brenmoor-mono:arrow-up',
	moveBlockDown: 'brenmoor-mono:arrow-down',
	bulletList: 'brenmoor-mono:unordered-list',
	bulletListFromHeading: 'brenmoor-mono:unordered-list',
	turnIntoParagraphFromParagraph: 'brenmoor-mono:paragraph-large',
	convertHeadingToParagraph: 'brenmoor-mono:paragraph-large',
	insertImage: 'brenmoor-mono:image'
};

const TARGET_ICONS: Record<string, string> = {
	Blockquote: 'brenmoor-mono:paragraph-block-quote',
	Callout: 'brenmoor-mono:message',
	Toggle: 'brenmoor-mono:circle-chevron-right',
	CodeFence: 'brenmoor-mono:square-code',
	BulletList: 'brenmoor-mono:unordered-list',
	NumberedList: 'brenmoor-mono:ordered-list',
	HorizontalRule: 'brenmoor-mono:subtract',
	Columns: 'brenmoor-mono:pane-columns',
	Toc: 'brenmoor-mono:book-contents',
	Html: 'brenmoor-mono:code',
	Table: 'brenmoor-mono:table'
};

export function editorCommandIcon(id: string): string | null {
	if (ICONS[id]) return ICONS[id];
	const h = /^(?:convertParagraphToHeading|convertHeadingLevel)(\d)$/.exec(id);
	if (h) return `brenmoor-mono:heading-${h[1]}`;
	const t = /^turnInto([A-Za-z]+?)(\d?)From/.exec(id);
	if (t) {
		if (t[1] === 'Heading' && t[2]) return `brenmoor-mono:heading-${t[2]}`;
		if (TARGET_ICONS[t[1]]) return TARGET_ICONS[t[1]];
	}
	if (id.startsWith('duplicate')) return ICONS.duplicateBlock;
	if (id.startsWith('delete')) return ICONS.deleteBlock;
	if (id.endsWith('Up')) return ICONS.moveBlockUp;
	if (id.endsWith('Down')) return ICONS.moveBlockDown;
	return null;
}

/** The block menu's rows: groups apart, "Turn into" as one submenu, only usable inline commands. */
export function editorCommandsToMenuItems(commands: EditorCommand[], ctx: CommandContext, onChoose?: (command: EditorCommand) => void): MenuItem[] {
	const choose = (c: EditorCommand) => () => {
		onChoose?.(c);
		c.run(ctx);
	};
	const row = (c: EditorCommand): MenuItem => {
		const icon = editorCommandIcon(c.id) ?? undefined;
		const disabled = !c.isEnabled(ctx);
		if (c.isToggled) return { type: 'boolean', id: c.id, label: c.label, icon, disabled, value: c.isToggled(ctx), onchange: () => choose(c)() };
		return { type: 'action', id: c.id, label: c.label, icon, disabled, shortcut: c.shortcut?.ariaKeyShortcuts, action: choose(c) };
	};
	const out: MenuItem[] = [];
	for (const { group, commands: list } of commandsByGroup(commands)) {
		const rows = group === 'inline' ? list.filter((c) => c.isEnabled(ctx)).map(row) : group === 'turnInto' ? [{ type: 'submenu' as const, id: 'turnInto', label: 'Turn into', icon: 'brenmoor-mono:arrows-convert', items: list.map(row) }] : list.map(row);
		if (rows.length === 0) continue;
		if (out.length) out.push({ type: 'separator' });
		out.push(...rows);
	}
	return out;
}

/**
 * Opens the command menu at a point (the manager closes a menu already open first); a scroll
 * anywhere closes it, and `onClose` learns whether a command was chosen.
 */
export function openEditorCommandMenu(api: ContextMenuManager, at: { x: number; y: number }, commands: EditorCommand[], ctx: CommandContext, onClose?: (chosen: boolean) => void, ariaLabel = 'Block menu'): void {
	let chosen = false;
	const onScroll = () => api.close();
	window.addEventListener('scroll', onScroll, true);
	api.open(editorCommandsToMenuItems(commands, ctx, () => (chosen = true)), at.x, at.y, {
		ariaLabel,
		onClose: () => {
			window.removeEventListener('scroll', onScroll, true);
			onClose?.(chosen);
		}
	});
}
