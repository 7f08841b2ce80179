let ghostCounter = 0;

/**
 * HTML of a copy of the dragged element for the ghost: drag classes dropped, script and inline
 * handlers removed, and every id given a fresh prefix with its references rewritten, so the
 * copy's gradients, clips and masks do not collide with the original's.
 */
export function snapshotDndGhostHtml(element: Element): string {
	const copy = element.cloneNode(true) as Element;
	const prefix = `dndg${++ghostCounter}-`;
	const all = [copy, ...copy.querySelectorAll('*')];
	for (const node of all) {
		if (node.localName === 'script') {
			node.remove();
			continue;
		}
		node.classList.remove('dnd-dragging', 'dnd-dragging--dim');
		for (const attr of [...node.attributes]) if (/^on/i.test(attr.name)) node.removeAttribute(attr.name);
	}
	const ids = new Set<string>();
	for (const node of copy.querySelectorAll('[id]')) ids.add(node.id);
	if (copy.id) ids.add(copy.id);
	if (ids.size > 0) {
		const escape = (s: string) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
		const pattern = new RegExp(`(url\\(\\s*['"]?#|^#)(${[...ids].map(escape).join('|')})(?=['")\\s]|$)`, 'g');
		for (const node of [copy, ...copy.querySelectorAll('*')]) {
			if (node.id && ids.has(node.id)) node.id = prefix + node.id;
			for (const attr of [...node.attributes]) {
				if (attr.name === 'id') continue;
				const next = attr.value.replace(pattern, (_, lead: string, id: string) => `${lead}${prefix}${id}`);
				if (next !== attr.value) node.setAttribute(attr.name, next);
			}
		}
	}
	return copy.outerHTML;
}
