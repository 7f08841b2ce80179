import {
	MarkdownEditor,
	blockDisplayPlain,
	deletePlainRange,
	draftInlinesFromBlock,
	findBlockLocation,
	findEditorBlockById,
	insertTextAtPlainOffset,
	isStructuralMarkdownShortcutTrigger,
	listDemoteEmptyItemAt,
	listIndentItem,
	listMergeWithPrevious,
	listOutdentItem,
	listPromoteToTaskFromBodyShortcut,
	mergeDraftInlineWithParser,
	stepWarnings,
	replaceInlineRangePreservingWraps,
	sanitizeHtmlFragment,
	serializeEditorBlock,
	textNodes,
	TASK_BOX,
	type EditorBlock,
	type MaterializedDocument
} from 'scrivet';
import { whenIdle, type IdleHandle } from 'scrivet/editor/idle-step';
import { MarkdownFileSession } from './markdown-file-session.svelte';

export interface OutlineRow {
	id: string;
	type: string;
	depth: number;
	data: string;
	range: string;
	topLevel: boolean;
	html: string | null;
	/** The display text a row's text field edits, or null for kinds without one. */
	text: string | null;
}

export const TURN_INTO_TARGETS: { value: string; label: string }[] = [
	{ value: 'paragraph', label: 'Paragraph' },
	{ value: 'heading1', label: 'Heading 1' },
	{ value: 'heading2', label: 'Heading 2' },
	{ value: 'heading3', label: 'Heading 3' },
	{ value: 'bulletList', label: 'Bulleted list' },
	{ value: 'numberedList', label: 'Numbered list' },
	{ value: 'taskList', label: 'Task list' },
	{ value: 'blockquote', label: 'Quote' },
	{ value: 'callout', label: 'Callout' },
	{ value: 'toggle', label: 'Toggle' },
	{ value: 'codeFence', label: 'Code' },
	{ value: 'horizontalRule', label: 'Divider' },
	{ value: 'table', label: 'Table' },
	{ value: 'toc', label: 'Table of contents' },
	{ value: 'htmlBlock', label: 'HTML' },
	{ value: 'bookmark', label: 'Bookmark' },
	{ value: 'columns', label: 'Columns' }
];

const TEXT_KINDS = new Set(['paragraph', 'heading', 'listItem', 'blockquote']);

/** The source offset of an offset in the text whose line breaks are all line feeds. */
export function lineFeedOffsetToSource(source: string, offset: number): number {
	let i = 0;
	for (let k = 0; k < offset && i < source.length; k++) i += source[i] === '\r' && source[i + 1] === '\n' ? 2 : 1;
	return i;
}

function describeData(b: EditorBlock): string {
	const { headerInlines: _h, rowInlines: _r, ...rest } = (b.data ?? {}) as Record<string, unknown>;
	void _h;
	void _r;
	const text = JSON.stringify(rest);
	return text.length > 160 ? text.slice(0, 157) + '…' : text;
}

export interface RowKey {
	key: string;
	shiftKey: boolean;
	ctrlKey: boolean;
	metaKey: boolean;
	altKey: boolean;
}

export type WorkbenchView = 'blocks' | 'rows' | 'source';

/** The developer page's state: a file read into blocks, edited row by row through the editor, and written back. */
export class ScrivetWorkbenchState {
	path = $state('');
	readonly editor = new MarkdownEditor();
	readonly session = new MarkdownFileSession();
	#view = $state<WorkbenchView>('blocks');
	/**
	 * The last text not yet read by this page's own editor (typed in the block editor, which has read
	 * it already, or in the source alone): read when the rows are shown, an edit of their own begins
	 * or on a save.
	 */
	#unreadText = $state<string | null>(null);
	source = $derived(this.#unreadText ?? this.editor.source);
	/** The source as the code editor holds it: every line break a line feed. */
	editorText = $derived(this.source.replace(/\r\n?/g, '\n'));
	document = $derived<MaterializedDocument | null>(this.#loaded ? this.editor.document : null);
	error = $state<string | null>(null);
	status = $state<string | null>(null);
	#loadedFlag = $state(false);
	#loadedPath: string | null = null;

	get #loaded(): boolean {
		return this.#loadedFlag;
	}

	/** Which view edits the blocks: the block editor, one text field per row, or none beside the source. */
	get view(): WorkbenchView {
		return this.#view;
	}

	set view(next: WorkbenchView) {
		if (next !== 'source') this.#readUnread();
		this.#view = next;
	}

	#readUnread(): void {
		const text = this.#unreadText;
		if (text === null) return;
		this.#unreadText = null;
		if (text !== this.editor.source) this.editor.setSource(text, { resetHistory: false, syncBaseline: false });
	}

	// A block the edit did not touch is the same object in the next document: its row is kept, so only
	// the rows of changed and moved blocks are built and drawn again.
	#rowOf = new WeakMap<EditorBlock, OutlineRow>();

	rows = $derived.by((): OutlineRow[] => {
		const out: OutlineRow[] = [];
		const source = this.source;
		const walk = (bs: EditorBlock[], depth: number) => {
			for (const b of bs) {
				let row = this.#rowOf.get(b);
				if (!row || row.depth !== depth) {
					const r = b.sourceRange;
					row = {
						id: b.id,
						type: b.type,
						depth,
						data: describeData(b),
						range: r.synthetic ? 'synthetic' : `${r.start}–${r.end} (lines ${r.startLine + 1}–${r.endLine + 1})`,
						topLevel: depth === 1,
						html: b.type === 'htmlBlock' ? sanitizeHtmlFragment(b.data.html).html : null,
						text: TEXT_KINDS.has(b.type) ? blockDisplayPlain(b, source) : null
					};
					this.#rowOf.set(b, row);
				}
				out.push(row);
				if (b.children) walk(b.children, depth + 1);
			}
		};
		walk(this.document?.blocks ?? [], 1);
		return out;
	});

	/** The warnings of the last document, worked out once the edits pause, a step at a time while the page is idle. */
	warnings = $state<string[]>([]);
	#warningsTimer: ReturnType<typeof setTimeout> | null = null;
	#warningsStep: IdleHandle | null = null;

	/** Reads the document's warnings a moment after its last change. */
	scheduleWarnings(doc: MaterializedDocument | null, delay = 250): void {
		if (this.#warningsTimer !== null) clearTimeout(this.#warningsTimer);
		this.#warningsStep?.cancel();
		this.#warningsStep = null;
		this.#warningsTimer = setTimeout(() => {
			this.#warningsTimer = null;
			this.#readWarnings(doc);
		}, delay);
	}

	#readWarnings(doc: MaterializedDocument | null): void {
		if (!doc) {
			this.warnings = [];
			return;
		}
		this.#warningsStep = whenIdle((stop) => {
			this.#warningsStep = null;
			if (stepWarnings(doc, stop)) this.warnings = doc.parseWarnings;
			else this.#readWarnings(doc);
		});
	}

	async open(): Promise<void> {
		const path = this.path.trim();
		if (path === '') return;
		this.error = null;
		this.status = null;
		try {
			const text = await this.session.open(path);
			this.#loadedPath = path;
			this.#unreadText = null;
			this.editor.setSource(text, { fileName: path });
			this.#loadedFlag = true;
		} catch (e) {
			this.error = String(e instanceof Error ? e.message : e);
		}
	}

	/** Applies the code editor's change to the source, keeping the source's own line breaks elsewhere. */
	editorChanged(next: string): void {
		const old = this.editorText;
		if (next === old) return;
		let p = 0;
		while (p < old.length && p < next.length && old[p] === next[p]) p++;
		let q = 0;
		while (q < old.length - p && q < next.length - p && old[old.length - 1 - q] === next[next.length - 1 - q]) q++;
		const from = lineFeedOffsetToSource(this.source, p);
		const to = lineFeedOffsetToSource(this.source, old.length - q);
		const text = this.source.slice(0, from) + next.slice(p, next.length - q) + this.source.slice(to);
		// With no blocks beside the source, nothing reads the text until a view or a save needs it.
		if (this.#view === 'source') this.#unreadText = text;
		else this.setSource(text);
	}

	setSource(text: string): void {
		this.#unreadText = null;
		this.editor.setSource(text, { resetHistory: false, syncBaseline: false });
	}

	/** A change made in the block editor: shown in the source view and saved once the changes pause. */
	blocksChanged(text: string): void {
		this.#unreadText = text;
		this.session.changed(text);
	}

	/** Replaces a top-level block's slice by its canonical form. */
	rewrite(id: string): void {
		this.#readUnread();
		const block = findEditorBlockById(this.editor.document.blocks, id);
		if (!block || block.sourceRange.start < 0) return;
		this.editor.replaceBlockMarkdownById(id, serializeEditorBlock(block, this.source));
	}

	#block(id: string): EditorBlock | null {
		return findBlockLocation(this.editor.document.blocks, id)?.block ?? null;
	}

	/** A row's text field gained focus: its typing becomes one undo step. */
	focusRow(id: string): void {
		this.editor.beginPlainEditSessionForBlock(id);
	}

	blurRow(): void {
		this.editor.commitPlainEditSession();
	}

	/** The field's new text as a draft of the block's inline nodes: untouched marks stay, typed Markdown is read. */
	inputRow(id: string, value: string, caret: number): void {
		const b = this.#block(id);
		if (!b) return;
		const old = blockDisplayPlain(b, this.source);
		let nodes = draftInlinesFromBlock(b.inlines, old);
		let p = 0;
		while (p < old.length && p < value.length && old[p] === value[p]) p++;
		let q = 0;
		while (q < old.length - p && q < value.length - p && old[old.length - 1 - q] === value[value.length - 1 - q]) q++;
		const inserted = value.slice(p, value.length - q);
		const removedEnd = old.length - q;
		if (removedEnd === p) nodes = insertTextAtPlainOffset(nodes, p, inserted);
		else if (inserted === '') nodes = deletePlainRange(nodes, p, removedEnd);
		else nodes = replaceInlineRangePreservingWraps(nodes, p, removedEnd, textNodes(inserted));
		this.editor.commitInlineDraftAtBlock(id, mergeDraftInlineWithParser(nodes), caret);
	}

	/** Keys a row's text field hands to the editor; true when the key was used. */
	keyRow(id: string, key: RowKey, value: string, start: number, end: number): boolean {
		const e = this.editor;
		const mod = key.ctrlKey || key.metaKey;
		const lower = key.key.toLowerCase();
		if (mod && !key.altKey && lower === 'z') return key.shiftKey ? e.redo() || true : e.undo() || true;
		if (mod && !key.altKey && !key.shiftKey && lower === 'y') return e.redo() || true;
		const loc = findBlockLocation(e.document.blocks, id);
		if (!loc) return false;
		const b = loc.block;
		const plain = key.ctrlKey || key.metaKey || key.altKey;
		if (key.key === 'Enter' && !key.shiftKey && !plain) {
			e.enterAt({ blockId: id, plainOffset: start, plainText: value });
			return true;
		}
		if (key.key === ' ' && !key.shiftKey && !plain && start === end && start === value.length) {
			if (b.type === 'listItem' && !b.data.task && TASK_BOX.test(value)) {
				return e.applyListStructMutationById(id, (t) => listPromoteToTaskFromBodyShortcut(t, id, value), { blockId: id });
			}
			if ((b.type === 'paragraph' || b.type === 'heading') && isStructuralMarkdownShortcutTrigger(b.type, value)) {
				return e.tryStructuralMarkdownShortcutById(id, value);
			}
			return false;
		}
		if (key.key === 'Tab' && !plain) {
			if (b.type === 'listItem') {
				const ok = e.applyListStructMutationById(id, (t) => (key.shiftKey ? listOutdentItem(t, id) : listIndentItem(t, id)), { blockId: id, plain: { start, end } });
				if (!ok && !e.error) e.error = key.shiftKey ? 'Cannot outdent.' : 'Cannot nest.';
				return true;
			}
			if (key.shiftKey && b.type === 'paragraph' && !loc.parent) e.toggleParagraphFirstLineIndentById(id, { start, end });
			else e.applyBlockTreeTabReparent(id, key.shiftKey, { start, end });
			return true;
		}
		if (key.key === 'Backspace' && !plain && start === 0 && end === 0) return this.#backspaceAtStart(id, value);
		return false;
	}

	#backspaceAtStart(id: string, value: string): boolean {
		const e = this.editor;
		const loc = findBlockLocation(e.document.blocks, id)!;
		const top = e.document.blocks[loc.topLevelIndex];
		if (loc.parent && (['callout', 'toggle'].includes(top.type) || (loc.block.type === 'blockquote' && top.type === 'blockquote'))) {
			if (e.backspaceAtContainerChild({ blockId: id, plainText: value })) return true;
		}
		if (loc.block.type === 'listItem') {
			if (value.trim() === '') return e.applyListStructMutationById(id, (t) => listDemoteEmptyItemAt(t, id), { blockId: id });
			const prev = loc.siblings[loc.index - 1];
			if (prev?.type === 'listItem') {
				const at = blockDisplayPlain(prev, this.source).replace(/[ \t]+$/, '').length;
				return e.applyListStructMutationById(id, (t) => listMergeWithPrevious(t, id, this.source)?.blocks ?? null, { blockId: prev.id, plain: { start: at, end: at } });
			}
		}
		return e.mergeWithPreviousById(id);
	}

	turnInto(id: string, target: string): boolean {
		return this.editor.turnBlockIntoById(id, target);
	}

	move(id: string, direction: 'up' | 'down'): boolean {
		return this.editor.moveBlockSiblingById(id, direction);
	}

	duplicate(id: string): boolean {
		return this.editor.duplicateBlockById(id);
	}

	remove(id: string): boolean {
		return this.editor.deleteBlockById(id);
	}

	async writeBack(): Promise<void> {
		const path = this.#loadedPath;
		if (!this.document || !path) return;
		this.error = null;
		this.#readUnread();
		try {
			if (!(await this.session.save(this.editor.prepareForSave()))) {
				this.error = this.session.error;
				return;
			}
			this.editor.markSaved();
			this.status = `Written to ${path}`;
		} catch (e) {
			this.error = String(e instanceof Error ? e.message : e);
		}
	}
}
