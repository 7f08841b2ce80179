import { splitLinesWithOffsets } from '../model/lines';

export interface LinkDefinition {
	url: string;
	title?: string;
}

export function normalizeLinkLabel(label: string): string {
	return label.trim().toLowerCase().replace(/\s+/g, ' ');
}

const DEF_LINE =
	/^ {0,3}\[([^\]\r\n]*)\]:[ \t]*(?:<([^\s>]*)>|([^\s<]\S*))(?:[ \t]+(?:"((?:[^"\\]|\\.)*)"|'((?:[^'\\]|\\.)*)'|\(((?:[^()\\]|\\.)*)\)))?[ \t]*$/;

/** Whether the line is a stored link reference definition (which reading shows as nothing). */
export function isLinkDefinitionLine(line: string): boolean {
	const m = DEF_LINE.exec(line);
	return m !== null && normalizeLinkLabel(m[1]) !== '' && (m[2] ?? m[3] ?? '') !== '';
}

export interface DefinitionsAndExcluded {
	defs: Map<string, LinkDefinition>;
	/** Ordered (label, definition) pairs, for comparing two texts' definitions. */
	ordered: [string, LinkDefinition][];
	excluded: { start: number; end: number }[];
}

// A reparse reads the definitions of the old and the new text and the inline pass those of the new
// one again; the last few answers are kept (the records are never changed by their users).
const recent: [string, DefinitionsAndExcluded][] = [];

export function collectDefinitionsAndExcluded(source: string): DefinitionsAndExcluded {
	for (const [s, d] of recent) if (s === source) return d;
	const d = scanDefinitions(source);
	recent.unshift([source, d]);
	if (recent.length > 3) recent.pop();
	return d;
}

/** Remembers the definitions of a text that were worked out without reading all of it. */
export function primeDefinitions(source: string, d: DefinitionsAndExcluded): void {
	if (recent.some(([s]) => s === source)) return;
	recent.unshift([source, d]);
	if (recent.length > 3) recent.pop();
}

/** The definitions of a run of whole lines (offsets from its start). */
export function scanDefinitions(source: string): DefinitionsAndExcluded {
	const defs = new Map<string, LinkDefinition>();
	const ordered: [string, LinkDefinition][] = [];
	const excluded: { start: number; end: number }[] = [];
	// Cheap pre-test: a definition line holds "]:".
	if (!source.includes(']:')) return { defs, ordered, excluded };
	for (const l of splitLinesWithOffsets(source)) {
		const m = DEF_LINE.exec(l.line);
		if (!m) continue;
		excluded.push({ start: l.start, end: l.end });
		const label = normalizeLinkLabel(m[1]);
		const url = m[2] ?? m[3] ?? '';
		if (label === '' || url === '') continue;
		const title = m[4] ?? m[5] ?? m[6];
		const def: LinkDefinition = title !== undefined ? { url, title } : { url };
		defs.set(label, def);
		ordered.push([label, def]);
	}
	return { defs, ordered, excluded };
}

export function sameDefinitions(a: DefinitionsAndExcluded, b: DefinitionsAndExcluded): boolean {
	if (a.ordered.length !== b.ordered.length) return false;
	return a.ordered.every(([l, d], i) => {
		const [l2, d2] = b.ordered[i];
		return l === l2 && d.url === d2.url && d.title === d2.title;
	});
}
