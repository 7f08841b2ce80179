// Draws inline nodes into an element: the read-only renderer as an attachment, and the editing
// renderer into a surface, drawn again whenever its nodes change.
import { mount, unmount } from 'svelte';
import type { InlineNode } from '../model/types';
import { inlineNodesToPlainText } from '../inline/plain';
import { CARET_SCAFFOLD } from '../editor/plain-offsets';
import { resolveHighlightMarkAppearance } from './highlight';
import { displayText } from './text-display';
import InlineNodes, { type InlineRenderContext } from './InlineNodes.svelte';
import InlineNodesEdit, { type InlineEditContext } from './InlineNodesEdit.svelte';

export type { InlineAtomActions, InlineEditContext } from './InlineNodesEdit.svelte';
export type { InlineRenderContext } from './InlineNodes.svelte';

// Text and marks alone are built as elements at once: a long note has tens of thousands of such runs,
// and a component each would cost more than the elements. Atoms, mentions and HTML take the components.
const SIMPLE = new Set<InlineNode['type']>(['text', 'charRef', 'code', 'emphasis', 'strong', 'strikethrough', 'highlight']);
const MARK_TAGS: Partial<Record<InlineNode['type'], string>> = { emphasis: 'em', strong: 'strong', strikethrough: 's', highlight: 'mark' };

function simple(nodes: InlineNode[]): boolean {
	return nodes.every((n) => SIMPLE.has(n.type) && (!('children' in n) || simple(n.children)));
}

/** An escape or reference while edited: its character shown, counted as the text typed. */
function charRefElement(doc: Document, typed: string): HTMLElement {
	const el = doc.createElement('span');
	el.className = 'md-char-ref';
	el.setAttribute('data-md-plain-text', typed);
	el.textContent = displayText(typed);
	return el;
}

/** The elements of text and marks; `reading` gives them the read-only renderer's classes. */
function appendSimple(doc: Document, parent: Node, nodes: InlineNode[], reading: boolean): void {
	for (const n of nodes) {
		if (n.type === 'text') parent.appendChild(doc.createTextNode(reading ? displayText(n.text) : n.text));
		else if (n.type === 'charRef') parent.appendChild(reading ? doc.createTextNode(displayText(n.text)) : charRefElement(doc, n.text));
		else if (n.type === 'code') {
			const el = doc.createElement('code');
			if (reading) el.className = 'md-i-code';
			el.textContent = n.text;
			parent.appendChild(el);
		} else if ('children' in n) {
			const el = doc.createElement(MARK_TAGS[n.type]!);
			if (n.type === 'highlight') {
				el.style.background = resolveHighlightMarkAppearance(n.color);
				if (reading) el.className = 'md-i-mark';
			} else if (n.type === 'strikethrough' && reading) el.className = 'md-i-strike';
			appendSimple(doc, el, n.children, reading);
			parent.appendChild(el);
		}
	}
}

/** Draws the nodes for reading into the element it is attached to, again whenever they change. */
export function readonlyInlines(nodes: InlineNode[], ctx?: InlineRenderContext): (el: HTMLElement) => () => void {
	return (el) => {
		if (simple(nodes)) {
			appendSimple(el.ownerDocument, el, nodes, true);
			return () => el.replaceChildren();
		}
		const drawn = mount(InlineNodes, { target: el, props: { nodes, ctx } });
		return () => void unmount(drawn);
	};
}

const hasPicture = (nodes: InlineNode[]): boolean => nodes.some((n) => n.type === 'image' || ('children' in n && hasPicture(n.children)));

const drawnIn = new WeakMap<HTMLElement, ReturnType<typeof mount>>();

/** Replaces the surface's content by the nodes; an empty list leaves the caret scaffold. */
export function renderEditInlines(el: HTMLElement, nodes: InlineNode[], ctx: InlineEditContext): void {
	clearEditInlines(el);
	el.replaceChildren();
	const doc = el.ownerDocument;
	// A picture with no alt text has no plain text but is still drawn.
	if (inlineNodesToPlainText(nodes) === '' && !hasPicture(nodes)) {
		el.appendChild(doc.createTextNode(CARET_SCAFFOLD));
		return;
	}
	if (simple(nodes)) appendSimple(doc, el, nodes, false);
	else drawnIn.set(el, mount(InlineNodesEdit, { target: el, props: { nodes, ctx } }));
	// A trailing line break needs a character after it to be painted.
	if (el.textContent?.endsWith('\n')) el.appendChild(doc.createTextNode(CARET_SCAFFOLD));
}

/** Ends the surface's drawing (its icons stop following the registry). */
export function clearEditInlines(el: HTMLElement): void {
	const drawn = drawnIn.get(el);
	if (!drawn) return;
	drawnIn.delete(el);
	void unmount(drawn);
}
