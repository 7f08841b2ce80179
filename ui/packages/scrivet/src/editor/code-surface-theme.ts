// The code editor's look in the note editor: the kit's colour variables, so light and dark themes
// apply without reloading.
import { HighlightStyle, syntaxHighlighting } from '@codemirror/language';
import type { Extension } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { tags as t } from '@lezer/highlight';

const surfaceTheme = EditorView.theme({
	'&': {
		backgroundColor: 'var(--surface-base)',
		color: 'var(--text-primary)',
		fontSize: '0.875rem',
		lineHeight: '1.625'
	},
	'&.cm-focused': { outline: 'none' },
	'.cm-scroller': { fontFamily: "'Space Mono', ui-monospace, monospace", lineHeight: '1.625' },
	'.cm-content': { caretColor: 'var(--focus-ring)' },
	'.cm-cursor, .cm-dropCursor': { borderLeftColor: 'var(--focus-ring)' },
	'&.cm-focused .cm-selectionBackground, .cm-selectionBackground, .cm-content ::selection': {
		backgroundColor: 'color-mix(in srgb, var(--selection-bg) 35%, transparent)'
	},
	'.cm-gutters': { backgroundColor: 'var(--surface-base)', color: 'var(--text-tertiary)', border: 'none' },
	'.cm-activeLine': { backgroundColor: 'var(--surface-raised)' },
	'.cm-activeLineGutter': { backgroundColor: 'var(--surface-raised)' }
});

const surfaceHighlight = HighlightStyle.define([
	{ tag: [t.keyword, t.operatorKeyword, t.controlKeyword, t.definitionKeyword, t.moduleKeyword], color: 'var(--accent-secondary)' },
	{ tag: [t.function(t.variableName), t.function(t.propertyName), t.labelName], color: 'var(--option-cyan)' },
	{ tag: [t.constant(t.name), t.color, t.standard(t.name)], color: 'var(--option-orange)' },
	{ tag: [t.typeName, t.className, t.number, t.annotation, t.namespace], color: 'var(--option-yellow)' },
	{ tag: [t.operator, t.url, t.escape, t.regexp], color: 'var(--option-purple)' },
	{ tag: [t.comment, t.meta], color: 'var(--text-tertiary)', fontStyle: 'italic' },
	{ tag: [t.string, t.atom, t.bool], color: 'var(--option-green)' },
	{ tag: [t.heading, t.link], color: 'var(--accent-primary)' },
	{ tag: t.invalid, color: 'var(--semantic-error)' }
]);

export const codeSurfaceTheme: Extension = [surfaceTheme, syntaxHighlighting(surfaceHighlight)];
