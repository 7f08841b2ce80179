import { HighlightStyle, syntaxHighlighting } from '@codemirror/language';
import type { Extension } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { tags as t } from '@lezer/highlight';

export function codeEditorTheme(dark: boolean): Extension {
	return EditorView.theme(
		{
			'&': {
				backgroundColor: 'var(--surface-sunken)',
				color: 'var(--text-primary)',
				fontSize: '0.8125rem',
				lineHeight: '1.5',
				height: '100%'
			},
			'&.cm-focused': { outline: 'none' },
			'.cm-scroller': { fontFamily: 'var(--font-mono)' },
			'.cm-content': { padding: '8px 0', caretColor: 'var(--focus-ring)' },
			'.cm-line': { padding: '0 8px', lineHeight: '1.8' },
			'.cm-cursor, .cm-dropCursor': { borderLeftColor: 'var(--focus-ring)' },
			'&.cm-focused .cm-selectionBackground, .cm-selectionBackground, .cm-content ::selection': {
				backgroundColor: 'color-mix(in srgb, var(--selection-bg) 35%, transparent)'
			},
			'.cm-gutters': { backgroundColor: 'var(--surface-sunken)', color: 'var(--text-tertiary)', border: 'none' },
			'.cm-activeLineGutter': { backgroundColor: 'color-mix(in srgb, var(--surface-raised) 60%, transparent)' },
			'.cm-activeLine': { backgroundColor: 'color-mix(in srgb, var(--surface-raised) 40%, transparent)' },
			'.cm-lineNumbers .cm-gutterElement': { minWidth: '3rem', padding: '0 12px 0 8px' },
			'.cm-panels': { backgroundColor: 'var(--surface-raised)', color: 'var(--text-primary)' }
		},
		{ dark }
	);
}

export const codeEditorHighlightStyle = HighlightStyle.define([
	{ tag: t.keyword, color: 'var(--syntax-keyword)' },
	{
		tag: [t.name, t.deleted, t.character, t.propertyName, t.macroName, t.definition(t.name), t.separator],
		color: 'var(--text-primary)'
	},
	{ tag: t.variableName, color: 'var(--syntax-variable)' },
	{ tag: [t.function(t.variableName), t.labelName], color: 'var(--syntax-function)' },
	{ tag: [t.color, t.constant(t.name), t.standard(t.name)], color: 'var(--option-orange)' },
	{ tag: t.number, color: 'var(--syntax-number)' },
	{
		tag: [t.typeName, t.className, t.changed, t.annotation, t.modifier, t.self, t.namespace],
		color: 'var(--option-yellow)'
	},
	{
		tag: [t.operator, t.operatorKeyword, t.url, t.escape, t.regexp, t.special(t.string)],
		color: 'var(--option-purple)'
	},
	{ tag: t.link, color: 'var(--accent-primary)', textDecoration: 'underline' },
	{ tag: t.heading, color: 'var(--accent-primary)', fontWeight: 'bold' },
	{ tag: t.comment, color: 'var(--syntax-comment)', fontStyle: 'italic' },
	{ tag: t.meta, color: 'var(--text-tertiary)', fontStyle: 'italic' },
	{ tag: t.strong, fontWeight: 'bold' },
	{ tag: t.emphasis, fontStyle: 'italic' },
	{ tag: t.strikethrough, textDecoration: 'line-through' },
	{ tag: [t.atom, t.bool, t.special(t.variableName)], color: 'var(--option-green)' },
	{ tag: [t.processingInstruction, t.string, t.inserted], color: 'var(--syntax-string)' },
	{ tag: t.invalid, color: 'var(--semantic-error)' }
]);

export function codeEditorThemeExtensions(dark = true): Extension[] {
	return [
		codeEditorTheme(dark),
		syntaxHighlighting(codeEditorHighlightStyle),
		syntaxHighlighting(codeEditorHighlightStyle, { fallback: true })
	];
}
