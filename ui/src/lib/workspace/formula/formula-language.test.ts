// @vitest-environment node
import { CompletionContext } from '@codemirror/autocomplete';
import { StringStream } from '@codemirror/language';
import { EditorState } from '@codemirror/state';
import { describe, expect, it } from 'vitest';
import type { PropertyDef } from '../model/workspace-fields';
import { formulaCompletionSource, formulaLanguage, formulaLintDiagnostics } from './formula-language';

const PROPERTIES: PropertyDef[] = [
	{ id: 'price', name: 'price', displayName: 'Price', type: 'number' },
	{ id: 'title', name: 'title', displayName: 'Title', type: 'text' }
];

const complete = (text: string, explicit = false) => {
	const state = EditorState.create({ doc: text });
	return formulaCompletionSource(PROPERTIES)(new CompletionContext(state, text.length, explicit));
};

describe('formula completion', () => {
	it('offers only properties inside prop(", replacing from the prop', () => {
		const result = complete('1 + prop( "Pr');
		expect(result?.from).toBe(4);
		expect(result?.options.map((o) => [o.label, o.apply])).toEqual([['Price', 'prop("Price")']]);
		expect(complete('prop("')?.options.map((o) => o.label)).toEqual(['Price', 'Title']);
	});

	it('completes the word before the cursor from every item; an empty word only when asked', () => {
		const result = complete('1 + le');
		expect(result?.from).toBe(4);
		const labels = result!.options.map((o) => o.label);
		expect(labels).toEqual(expect.arrayContaining(['Price', 'length', '+', '==']));
		expect(result!.options.find((o) => o.label === 'length')).toMatchObject({ apply: 'length()', boost: 40 });
		expect(result!.options.find((o) => o.label === 'Price')).toMatchObject({ detail: 'number property', boost: 80 });
		expect(complete('1 + ')).toBeNull();
		expect(complete('1 + ', true)?.options.length).toBeGreaterThan(2);
	});
});

describe('formula lint', () => {
	it('marks diagnostics with message and suggestion, clamped to the text', () => {
		const marks = formulaLintDiagnostics('prop("Nope")', PROPERTIES);
		expect(marks.length).toBeGreaterThan(0);
		expect(marks[0]).toMatchObject({ source: 'Formula', severity: 'error' });
		for (const m of marks) expect(m.from <= m.to && m.to <= 12).toBe(true);
		const open = formulaLintDiagnostics('(1 + ', PROPERTIES);
		expect(open.every((m) => m.from <= m.to && m.to <= 5)).toBe(true);
		expect(formulaLintDiagnostics('prop("Price") * 2', PROPERTIES)).toEqual([]);
	});
});

describe('formula highlighting', () => {
	it('keeps a block comment open across lines', () => {
		const parser = (formulaLanguage as unknown as { streamParser: { startState(i: number): { inBlockComment: boolean } } }).streamParser;
		const state = parser.startState(2);
		expect(state.inBlockComment).toBe(false);
		const tokens: string[] = [];
		const run = (line: string) => {
			const stream = new StringStream(line, 2, 2);
			while (!stream.eol()) {
				const style = (formulaLanguage as unknown as { streamParser: { token(s: unknown, st: unknown): string | null } }).streamParser.token(stream, state);
				if (style) tokens.push(`${style}:${line.slice(stream.start, stream.pos)}`);
				stream.start = stream.pos;
			}
		};
		run('1 /* open');
		expect(state.inBlockComment).toBe(true);
		run('still */ and true');
		expect(tokens).toEqual(['number:1', 'blockComment:/* open', 'blockComment:still */', 'keyword:and', 'constant:true']);
	});
});
