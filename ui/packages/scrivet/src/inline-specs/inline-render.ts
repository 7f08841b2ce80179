// Draws inline nodes into an element: the read-only renderer as an attachment, and the editing
// renderer into a surface, drawn again whenever its nodes change.
import { mount, unmount } from 'svelte';
import type { InlineNode } from '../model/types';
import { inlineNodesToPlainText } from '../inline/plain';
import { CARET_SCAFFOLD } from '../editor/plain-offsets';
import InlineNodes, { type InlineRenderContext } from './InlineNodes.svelte';
import InlineNodesEdit, { type InlineEditContext } from './InlineNodesEdit.svelte';

export type { InlineAtomActions, InlineEditContext } from './InlineNodesEdit.svelte';
export type { InlineRenderContext } from './InlineNodes.svelte';

/** Draws the nodes for reading into the element it is attached to, again whenever they change. */
export function readonlyInlines(nodes: InlineNode[], ctx?: InlineRenderContext): (el: HTMLElement) => () => void {
	return (el) => {
		const drawn = mount(InlineNodes, { target: el, props: { nodes, ctx } });
		return () => void unmount(drawn);
	};
}

const drawnIn = new WeakMap<HTMLElement, ReturnType<typeof mount>>();

/** Replaces the surface's content by the nodes; an empty list leaves the caret scaffold. */
export function renderEditInlines(el: HTMLElement, nodes: InlineNode[], ctx: InlineEditContext): void {
	clearEditInlines(el);
	el.replaceChildren();
	const doc = el.ownerDocument;
	if (inlineNodesToPlainText(nodes) === '') {
		el.appendChild(doc.createTextNode(CARET_SCAFFOLD));
		return;
	}
	drawnIn.set(el, mount(InlineNodesEdit, { target: el, props: { nodes, ctx } }));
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
