import {
	ReparseCoordinator,
	findEditorBlockById,
	replaceBlockSourceRange,
	sanitizeHtmlFragment,
	serializeEditorBlock,
	serializeMarkdownDocumentPreserving,
	type EditorBlock,
	type MaterializedDocument
} from 'scrivet';
import { readTextFile, writeTextFile } from '$lib/shared/file-content';

export interface OutlineRow {
	id: string;
	type: string;
	depth: number;
	data: string;
	range: string;
	topLevel: boolean;
	html: string | null;
}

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

/** The developer page's state: a file read into blocks as it is typed, rewritten per block and written back. */
export class ScrivetWorkbenchState {
	path = $state('');
	source = $state('');
	/** The source as the code editor holds it: every line break a line feed. */
	editorText = $derived(this.source.replace(/\r\n?/g, '\n'));
	document = $state.raw<MaterializedDocument | null>(null);
	error = $state<string | null>(null);
	status = $state<string | null>(null);
	#coordinator = new ReparseCoordinator();
	#loadedPath: string | null = null;

	rows = $derived.by((): OutlineRow[] => {
		const out: OutlineRow[] = [];
		const walk = (bs: EditorBlock[], depth: number) => {
			for (const b of bs) {
				const r = b.sourceRange;
				out.push({
					id: b.id,
					type: b.type,
					depth,
					data: describeData(b),
					range: r.synthetic ? 'synthetic' : `${r.start}–${r.end} (lines ${r.startLine + 1}–${r.endLine + 1})`,
					topLevel: depth === 1,
					html: b.type === 'htmlBlock' ? sanitizeHtmlFragment(b.data.html).html : null
				});
				if (b.children) walk(b.children, depth + 1);
			}
		};
		walk(this.document?.blocks ?? [], 1);
		return out;
	});

	warnings = $derived(this.document?.parseWarnings ?? []);

	async open(): Promise<void> {
		const path = this.path.trim();
		if (path === '') return;
		this.error = null;
		this.status = null;
		try {
			const text = await readTextFile(path);
			this.#loadedPath = path;
			this.#coordinator = new ReparseCoordinator();
			this.setSource(text);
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
		this.setSource(this.source.slice(0, from) + next.slice(p, next.length - q) + this.source.slice(to));
	}

	setSource(text: string): void {
		this.source = text;
		this.document = this.#coordinator.reparse(text, this.#loadedPath);
	}

	/** Replaces a top-level block's slice by its canonical form. */
	rewrite(id: string): void {
		const doc = this.document;
		if (!doc) return;
		const index = doc.blocks.findIndex((b) => b.id === id);
		const block = findEditorBlockById(doc.blocks, id);
		if (index < 0 || !block || block.sourceRange.start < 0) return;
		this.#coordinator.markDirtyByBlockIndices([index]);
		const { start, end } = block.sourceRange;
		this.setSource(replaceBlockSourceRange(doc.source, start, end, serializeEditorBlock(block, doc.source)));
	}

	async writeBack(): Promise<void> {
		const doc = this.document;
		const path = this.#loadedPath;
		if (!doc || !path) return;
		this.error = null;
		try {
			// The source already holds every rewrite, so nothing is dirty: untouched bytes are copied.
			await writeTextFile(path, serializeMarkdownDocumentPreserving(doc, new Set()));
			this.status = `Written to ${path}`;
		} catch (e) {
			this.error = String(e instanceof Error ? e.message : e);
		}
	}
}
