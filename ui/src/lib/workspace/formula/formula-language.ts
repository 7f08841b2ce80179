// The code editor's formula mode: highlighting that remembers an open block comment, completion of
// properties, functions and operator symbols, and lint marks from the parser.
import { autocompletion, type Completion, type CompletionContext, type CompletionResult } from '@codemirror/autocomplete';
import { StreamLanguage, type StringStream } from '@codemirror/language';
import { linter, type Diagnostic } from '@codemirror/lint';
import { EditorSelection, type Extension } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { tags } from '@lezer/highlight';
import type { PropertyDef } from '../model/workspace-fields';
import { FORMULA_FUNCTIONS, FORMULA_OPERATORS } from './formula-catalog.data';
import { parseFormula } from './formula-parser.logic';

export const FORMULA_LINT_DELAY_MS = 180;

interface FormulaStreamState {
	inBlockComment: boolean;
}

const FUNCTION_NAMES = new Set(FORMULA_FUNCTIONS.flatMap((f) => [f.name, ...(f.aliases ?? [])]));

function blockCommentRest(stream: StringStream, state: FormulaStreamState): string {
	while (!stream.eol()) {
		if (stream.match('*/')) {
			state.inBlockComment = false;
			return 'blockComment';
		}
		stream.next();
	}
	return 'blockComment';
}

export const formulaLanguage = StreamLanguage.define<FormulaStreamState>({
	name: 'formula',
	startState: () => ({ inBlockComment: false }),
	copyState: (s) => ({ inBlockComment: s.inBlockComment }),
	token(stream, state) {
		if (state.inBlockComment) return blockCommentRest(stream, state);
		if (stream.eatSpace()) return null;
		if (stream.match('/*')) {
			state.inBlockComment = true;
			return blockCommentRest(stream, state);
		}
		if (stream.match('//')) {
			stream.skipToEnd();
			return 'lineComment';
		}
		const quote = stream.peek();
		if (quote === '"' || quote === "'") {
			stream.next();
			let escaped = false;
			for (let ch = stream.next(); ch !== undefined; ch = stream.next()) {
				if (!escaped && ch === quote) break;
				escaped = !escaped && ch === '\\';
			}
			return 'string';
		}
		if (stream.match(/^[0-9]+(\.[0-9]+)?([eE][+-]?[0-9]+)?/)) return 'number';
		if (stream.match(/^(==|!=|<=|>=|\|\||&&)/) || stream.match(/^[+\-*/%^<>?:]/)) return 'operator';
		if (stream.match(/^[()[\],.]/)) return 'punctuation';
		const word = stream.match(/^[A-Za-z0-9_$]+/) as RegExpMatchArray | null;
		if (word) {
			const text = word[0];
			if (text === 'true' || text === 'false' || text === 'null') return 'constant';
			if (text === 'and' || text === 'or' || text === 'not') return 'keyword';
			return FUNCTION_NAMES.has(text) ? 'function' : 'variableName';
		}
		stream.next();
		return 'invalid';
	},
	tokenTable: {
		constant: tags.constant(tags.variableName),
		function: tags.function(tags.variableName)
	},
	languageData: { commentTokens: { line: '//', block: { open: '/*', close: '*/' } } }
});

const nameOf = (p: PropertyDef) => p.displayName || p.name;

export function formulaPropertyCompletions(properties: readonly PropertyDef[]): Completion[] {
	return properties.map((p) => ({
		label: nameOf(p),
		detail: `${p.type} property`,
		apply: `prop(${JSON.stringify(nameOf(p))})`,
		boost: 80,
		type: 'property'
	}));
}

const CATALOGUE_COMPLETIONS: Completion[] = [
	...FORMULA_FUNCTIONS.map((f) => ({ label: f.name, detail: f.syntax, info: f.description, apply: `${f.name}()`, boost: 40, type: 'function' })),
	...FORMULA_OPERATORS.flatMap((o) => o.symbols.map((symbol) => ({ label: symbol, detail: o.syntax, info: o.description, apply: symbol, boost: 10, type: 'keyword' })))
];

const PROP_OPENING = /prop\s*\(\s*["'][^"']*$/;
const WORD = /[A-Za-z0-9_$]*/;

/** Only properties inside an open prop(" reference, replacing it whole; otherwise the word before the cursor. */
export function formulaCompletionSource(properties: readonly PropertyDef[]) {
	const propertyItems = formulaPropertyCompletions(properties);
	const all = [...propertyItems, ...CATALOGUE_COMPLETIONS];
	return (context: CompletionContext): CompletionResult | null => {
		const opening = context.matchBefore(PROP_OPENING);
		if (opening) {
			const partial = opening.text.replace(/^prop\s*\(\s*["']/, '').toLocaleLowerCase();
			return {
				from: opening.from,
				options: propertyItems.filter((item) => item.label.toLocaleLowerCase().includes(partial)),
				filter: false
			};
		}
		const word = context.matchBefore(WORD);
		if (!word || (word.from === word.to && !context.explicit)) return null;
		return { from: word.from, options: all, validFor: /^[A-Za-z0-9_$]*$/ };
	};
}

/** The parser's diagnostics as lint marks, clamped to the text. */
export function formulaLintDiagnostics(text: string, properties: readonly PropertyDef[]): Diagnostic[] {
	const length = text.length;
	const clamp = (n: number) => Math.min(Math.max(0, Number.isFinite(n) ? n : 0), length);
	return parseFormula(text, properties).diagnostics.map((d) => {
		const from = clamp(d.span.start);
		const to = Math.max(from, clamp(d.span.end));
		return {
			from,
			to,
			severity: d.severity,
			message: d.suggestion ? `${d.message} ${d.suggestion}` : d.message,
			source: 'Formula'
		};
	});
}

/**
 * A typed character goes straight into the document instead of through the browser's own editing:
 * in a long wrapped line with many highlighted spans that native insertion takes hundreds of
 * milliseconds, where the editor's update of one text node takes a few. Composition, replacement
 * text and several cursors keep the browser's path.
 */
export const formulaTypedInput: Extension = EditorView.domEventHandlers({
	beforeinput(event, view) {
		const text = event.data;
		if (event.inputType !== 'insertText' || !text || event.isComposing || view.composing || view.state.readOnly) return false;
		const { ranges, main } = view.state.selection;
		// Chrome gives typed text no target ranges: the page's selection is where it goes.
		const selected = view.contentDOM.ownerDocument.getSelection();
		const target = event.getTargetRanges()[0] ?? (selected && selected.rangeCount > 0 ? selected.getRangeAt(0) : null);
		if (ranges.length !== 1 || !target || !view.contentDOM.contains(target.startContainer) || !view.contentDOM.contains(target.endContainer)) return false;
		const from = view.posAtDOM(target.startContainer, target.startOffset);
		const to = view.posAtDOM(target.endContainer, target.endOffset);
		if (from !== main.from || to !== main.to) return false;
		const insert = () =>
			view.state.update({ changes: { from, to, insert: text }, selection: EditorSelection.cursor(from + text.length), userEvent: 'input.type', scrollIntoView: true });
		// The browser's default is kept unless the editor took the text.
		if (!view.state.facet(EditorView.inputHandler).some((handle) => handle(view, from, to, text, insert))) view.dispatch(insert());
		event.preventDefault();
		return true;
	}
});

export function formulaEditorExtensions(properties: readonly PropertyDef[]): Extension[] {
	return [
		formulaTypedInput,
		autocompletion({ override: [formulaCompletionSource(properties)], activateOnTyping: true }),
		linter((view) => formulaLintDiagnostics(view.state.doc.toString(), properties), { delay: FORMULA_LINT_DELAY_MS })
	];
}
