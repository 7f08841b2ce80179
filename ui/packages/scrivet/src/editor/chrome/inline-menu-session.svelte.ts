// The caret's pickers while typing: the slash menu ("/" at a line start), the wiki-link completion
// ("[[" or "![[") and the host's inline icon picker (":word"). The surface runs `checkInlineMenus`
// after every edit, key release and selection change; the coordinator shows the session's menu.
import type { EditorBlockType, InlineNode } from '../../model/types';
import type { MarkdownEditor } from '../markdown-editor.svelte';
import { findBlockLocation } from '../../model/tree';
import { inlineNodesToPlainText } from '../../inline/plain';
import { getCommandsForSurface, type CommandContext, type EditorCommand, type SlashSection } from '../commands';
import { editorCommandIcon } from '../commands';
import type { InlineIconRequest } from 'brenmoor-ui';

export const SLASH_MENU_LABEL = 'Insert block';
export const WIKI_LINK_MENU_LABEL = 'Wiki link autocomplete';

export interface InlineMenuOption {
	value: string;
	label: string;
	description?: string;
	icon?: string;
	disabled?: boolean;
}

export type InlineMenuKind = 'slash' | 'wikiLink';

export class InlineMenuSession {
	active = $state(false);
	kind = $state<InlineMenuKind | null>(null);
	blockId = $state<string | null>(null);
	queryStart = $state(0);
	query = $state('');
	caret = $state(0);
	options = $state.raw<InlineMenuOption[]>([]);
	ariaLabel = $state('');
	searchMode = $state<'none' | 'trigger'>('none');
	surface = $state.raw<HTMLElement | null>(null);
	/** The editor whose surface holds the session. */
	owner = $state.raw<unknown>(null);
	onSelect: ((value: string) => void) | null = null;

	/** A new key means a new menu. */
	get key(): string | null {
		return this.active ? `${this.blockId}:${this.kind}:${this.queryStart}` : null;
	}

	open(s: { kind: InlineMenuKind; blockId: string; queryStart: number; query: string; caret: number; options: InlineMenuOption[]; ariaLabel: string; searchMode: 'none' | 'trigger'; surface: HTMLElement | null; owner?: unknown; onSelect: (value: string) => void }): void {
		this.owner = s.owner ?? null;
		this.kind = s.kind;
		this.blockId = s.blockId;
		this.queryStart = s.queryStart;
		this.query = s.query;
		this.caret = s.caret;
		this.options = s.options;
		this.ariaLabel = s.ariaLabel;
		this.searchMode = s.searchMode;
		this.surface = s.surface;
		this.onSelect = s.onSelect;
		this.active = true;
	}

	/** The options shown: all of them, or in trigger mode those whose label or description holds the query. */
	shownOptions(): InlineMenuOption[] {
		if (this.searchMode !== 'trigger') return this.options;
		const q = this.query.toLowerCase();
		return q ? this.options.filter((o) => o.label.toLowerCase().includes(q) || (o.description ?? '').toLowerCase().includes(q)) : this.options;
	}

	close(): void {
		if (!this.active) return;
		this.active = false;
		this.kind = null;
		this.blockId = null;
		this.options = [];
		this.surface = null;
		this.onSelect = null;
	}

	closeForBlock(blockId: string): void {
		if (this.blockId === blockId) this.close();
	}
}

export const inlineMenuSession = new InlineMenuSession();

// ---- detection ----

/** "/" at the start of the caret's line, then a query without white space. */
export function detectSlashSession(text: string, caret: number): { queryStart: number; query: string } | null {
	const lineStart = text.lastIndexOf('\n', caret - 1) + 1;
	if (text[lineStart] !== '/' || caret <= lineStart) return null;
	const query = text.slice(lineStart + 1, caret);
	if (/\s/.test(query)) return null;
	return { queryStart: lineStart, query };
}

/** The last "[[" before the caret with no "]]" and no line break after it; "!" before it makes an embed. */
export function detectWikiLinkSession(text: string, caret: number): { queryStart: number; query: string; embed: boolean } | null {
	const before = text.slice(0, caret);
	const at = before.lastIndexOf('[[');
	if (at < 0) return null;
	const query = before.slice(at + 2);
	if (query.includes(']]') || query.includes('\n')) return null;
	const embed = at > 0 && before[at - 1] === '!';
	return { queryStart: embed ? at - 1 : at, query, embed };
}

/**
 * The text that replaces the run on a choice: "!" for an embed, then the link and a space, unless a
 * space already follows; `after` is where the caret goes, counted from the end of the inserted text.
 */
export function wikiLinkInsertion(text: string, caret: number, target: string): { start: number; end: number; insert: string; after: number } | null {
	const run = detectWikiLinkSession(text, caret);
	if (!run) return null;
	const spaced = /^\s/.test(text.slice(caret));
	return { start: run.queryStart, end: caret, insert: `${run.embed ? '!' : ''}[[${target}]]${spaced ? '' : ' '}`, after: spaced ? 1 : 0 };
}

const ICON_QUERY = /(?:^|\s)(:[a-z0-9][a-z0-9-]*(?::[a-z0-9-]*)?)$/;

/** A colon at the text's start or after white space, and an icon query up to the caret. */
export function detectInlineIconSession(text: string, caret: number): { start: number; query: string } | null {
	const m = ICON_QUERY.exec(text.slice(0, caret));
	if (!m) return null;
	return { start: caret - m[1].length, query: m[1].slice(1) };
}

const WRAPS = new Set(['emphasis', 'strong', 'strikethrough', 'highlight']);

/** Whether the plain range touches inline code, a raw HTML tag or an escape. */
export function inlineIconAutocompleteRangeIsExcluded(nodes: InlineNode[], start: number, end: number): boolean {
	let at = 0;
	const walk = (list: InlineNode[]): boolean => {
		for (const n of list) {
			if (WRAPS.has(n.type) && 'children' in n) {
				if (walk(n.children)) return true;
				continue;
			}
			const len = inlineNodesToPlainText([n]).length;
			if ((n.type === 'code' || n.type === 'htmlTag' || n.type === 'charRef') && at <= end && at + len >= start) return true;
			at += len;
		}
		return false;
	};
	return walk(nodes);
}

// ---- the slash menu ----

export interface SlashContext extends CommandContext {
	slashKind: string;
}

/** Only a paragraph or heading at the document root or directly in a lane of a root `columns` block. */
export function buildSlashContext(editor: MarkdownEditor, blockId: string): SlashContext | null {
	const blocks = editor.document.blocks;
	const loc = findBlockLocation(blocks, blockId);
	if (!loc || (loc.block.type !== 'paragraph' && loc.block.type !== 'heading')) return null;
	if (loc.parent) {
		const lane = loc.parent;
		const columns = loc.path.length === 3 ? blocks[loc.path[0]] : null;
		if (lane.type !== 'column' || columns?.type !== 'columns') return null;
	}
	return {
		editor,
		blockId,
		blockType: loc.block.type,
		blockSynthetic: !!loc.block.sourceRange.synthetic,
		isNested: !!loc.parent,
		parentId: loc.parent?.id ?? null,
		parentType: loc.parent?.type ?? null,
		topLevelBlockId: blocks[loc.topLevelIndex]?.id ?? blockId,
		canMoveUp: loc.index > 0 && !(loc.parent === null && loc.siblings[loc.index - 1]?.type === 'frontmatter'),
		canMoveDown: loc.index < loc.siblings.length - 1,
		slashKind: loc.block.type
	};
}

const SECTION_ORDER: SlashSection[] = ['text', 'lists', 'blocks', 'other'];

function sectionRank(c: EditorCommand): number {
	const i = SECTION_ORDER.indexOf(c.slashSection ?? 'blocks');
	return i < 0 ? SECTION_ORDER.length : i;
}

/** The slash commands by section (text, lists, blocks, other), registration order within one. */
export function slashCommandOptions(ctx: SlashContext, specCommands: EditorCommand[][]): InlineMenuOption[] {
	const list = getCommandsForSurface('slash', ctx, specCommands)
		.map((c, i) => ({ c, i }))
		.sort((a, b) => sectionRank(a.c) - sectionRank(b.c) || a.i - b.i);
	return list.map(({ c }) => {
		const icon = editorCommandIcon(c.id);
		return { value: c.id, label: c.label, ...(icon ? { icon } : {}), ...(c.isEnabled(ctx) ? {} : { disabled: true }) };
	});
}

/** Runs the chosen command on the block with a freshly built context; false when it may not run. */
export function runSlashCommand(editor: MarkdownEditor, blockId: string, commandId: string, specCommands: EditorCommand[][]): boolean {
	const ctx = buildSlashContext(editor, blockId);
	if (!ctx) return false;
	const command = getCommandsForSurface('slash', ctx, specCommands).find((c) => c.id === commandId);
	if (!command || !command.isEnabled(ctx)) return false;
	command.run(ctx);
	return true;
}

// ---- the session check ----

export interface WikiLinkCandidate {
	id: string;
	label: string;
	target: string;
	subtitle?: string;
	icon?: string;
	/** A line of the list that is no target. */
	disabled?: boolean;
}

export interface WikiLinkHooks {
	searchWikiLinkTargets(query: string, fileName: string | null): WikiLinkCandidate[] | Promise<WikiLinkCandidate[]>;
}

export interface InlineIconHooks {
	openPicker(request: InlineIconRequest): (() => void) | void;
}

/** What the checking surface offers the menus: its text, caret, nodes and a way to replace a range. */
export interface InlineMenuSurface {
	blockId: string;
	blockType: EditorBlockType | string;
	element: HTMLElement | null;
	focused: boolean;
	text: string;
	caret: number;
	nodes: InlineNode[];
	/** Replaces the plain range with text and commits; the caret goes to `caret` (default after the text). */
	replace(start: number, end: number, insert: string, caret?: (mergedLength: number) => number): void;
	/** Commits typed text not yet committed. */
	commit(): void;
	caretRect(): DOMRect | null;
}

interface LiveIconRequest {
	blockId: string;
	mode: 'insert' | 'replace';
	start: number;
	end: number;
	text: string;
	active: boolean;
	cleanup: (() => void) | null;
}

const iconRequests = new WeakMap<HTMLElement | object, LiveIconRequest>();

function endIconRequest(req: LiveIconRequest): void {
	if (!req.active) return;
	req.active = false;
	req.cleanup?.();
	req.cleanup = null;
}

const rectOf = (r: DOMRect | null) => (r ? { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height } : { left: 0, top: 0, right: 0, bottom: 0, width: 0, height: 0 });

function isIconHooks(h: unknown): h is InlineIconHooks {
	return !!h && typeof (h as InlineIconHooks).openPicker === 'function';
}

function isWikiHooks(h: unknown): h is WikiLinkHooks {
	return !!h && typeof (h as WikiLinkHooks).searchWikiLinkTargets === 'function';
}

/** Opens the host's icon picker over a plain range of the surface (insert or replace mode). */
export function openInlineIconPicker(editor: MarkdownEditor, surface: InlineMenuSurface, mode: 'insert' | 'replace', start: number, end: number, query: string, currentIcon?: string): void {
	const hooks = editor.hooks.inlineIcon;
	if (!isIconHooks(hooks)) return;
	const key = surface.element ?? surface;
	const previous = iconRequests.get(key);
	if (previous) endIconRequest(previous);
	surface.commit();
	editor.commitPlainEditSession();
	const req: LiveIconRequest = { blockId: surface.blockId, mode, start, end, text: surface.text.slice(start, end), active: true, cleanup: null };
	iconRequests.set(key, req);
	const owner = `icon:${surface.blockId}`;
	editor.claimInlineIconPickerSession(owner, () => endIconRequest(req));
	const finish = () => {
		endIconRequest(req);
		editor.releaseInlineIconPickerSession(owner);
	};
	try {
		const cleanup = hooks.openPicker({
			mode,
			query,
			...(currentIcon ? { currentIcon } : {}),
			anchorRect: rectOf(surface.caretRect()),
			select: (icon) => {
				if (!req.active) return;
				const m = /^([^:\s]+):([^:\s]+)$/.exec(icon);
				// The same block, with the same text in the range, or nothing happens.
				if (!m || surface.blockId !== req.blockId || surface.text.slice(req.start, req.end) !== req.text) return finish();
				if (mode === 'replace' && icon === currentIcon) {
					finish();
					surface.replace(req.end, req.end, '');
					return;
				}
				const tail = surface.text.length - req.end;
				finish();
				surface.replace(req.start, req.end, `:${m[1]}:${m[2]}:`, (merged) => merged - tail);
			},
			cancel: () => {
				if (!req.active) return;
				finish();
				surface.replace(req.end, req.end, '');
			}
		});
		if (typeof cleanup === 'function') {
			if (req.active) req.cleanup = cleanup;
			else cleanup();
		}
	} catch {
		finish();
	}
}

/** The session check at the surface's caret, in order: icon picker, wiki link, slash menu. */
export function checkInlineMenus(editor: MarkdownEditor, surface: InlineMenuSurface, specCommands: EditorCommand[][], session: InlineMenuSession = inlineMenuSession): void {
	const { blockId, text, caret } = surface;
	if (editor.readonly || !surface.focused) {
		session.closeForBlock(blockId);
		return;
	}
	const key = surface.element ?? surface;
	if (isIconHooks(editor.hooks.inlineIcon)) {
		const icon = detectInlineIconSession(text, caret);
		const live = iconRequests.get(key);
		if (icon && !inlineIconAutocompleteRangeIsExcluded(surface.nodes, icon.start, caret)) {
			if (!live?.active) openInlineIconPicker(editor, surface, 'insert', icon.start, caret, icon.query);
			session.closeForBlock(blockId);
			return;
		}
		if (live?.active && live.mode === 'insert') endIconRequest(live);
	}
	const wiki = isWikiHooks(editor.hooks.wikiLink) ? editor.hooks.wikiLink : null;
	if (wiki) {
		const run = detectWikiLinkSession(text, caret);
		if (run) {
			const open = (options: InlineMenuOption[], candidates: WikiLinkCandidate[]) =>
				session.open({
					kind: 'wikiLink',
					blockId,
					queryStart: run.queryStart,
					query: run.query,
					caret,
					options,
					ariaLabel: WIKI_LINK_MENU_LABEL,
					searchMode: 'none',
					surface: surface.element,
					owner: editor,
					onSelect: (value) => {
						const chosen = candidates.find((c) => c.id === value && !c.disabled);
						const at = wikiLinkInsertion(surface.text, surface.caret, chosen?.target ?? '');
						session.close();
						if (!chosen || !at) return;
						const tail = surface.text.length - at.end;
						surface.replace(at.start, at.end, at.insert, (merged) => merged - tail + at.after);
					}
				});
			const asOptions = (cs: WikiLinkCandidate[]) =>
				cs.map((c) => ({ value: c.id, label: c.label, ...(c.subtitle ? { description: c.subtitle } : {}), ...(c.icon ? { icon: c.icon } : {}), ...(c.disabled ? { disabled: true } : {}) }));
			const found = wiki.searchWikiLinkTargets(run.query, editor.fileName ?? null);
			if (found instanceof Promise) {
				open(session.key === `${blockId}:wikiLink:${run.queryStart}` ? session.options : [], []);
				void found.then((cs) => {
					if (session.key === `${blockId}:wikiLink:${run.queryStart}` && session.query === run.query) open(asOptions(cs), cs);
				});
			} else open(asOptions(found), found);
			return;
		}
	}
	const slash = detectSlashSession(text, caret);
	const ctx = slash ? buildSlashContext(editor, blockId) : null;
	if (slash && ctx) {
		session.open({
			kind: 'slash',
			blockId,
			queryStart: slash.queryStart,
			query: slash.query,
			caret,
			options: slashCommandOptions(ctx, specCommands),
			ariaLabel: SLASH_MENU_LABEL,
			searchMode: 'trigger',
			surface: surface.element,
			owner: editor,
			onSelect: (value) => {
				const start = session.queryStart;
				const end = session.caret;
				session.close();
				if (!buildSlashContext(editor, blockId)) return;
				surface.replace(start, end, '', () => start);
				const id = findBlockLocation(editor.document.blocks, blockId) ? blockId : (editor.documentSelection?.blockId ?? blockId);
				runSlashCommand(editor, id, value, specCommands);
			}
		});
		return;
	}
	session.closeForBlock(blockId);
}
