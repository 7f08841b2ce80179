import { customColorCss, normalizeCustomColor } from 'brenmoor-ui';

// A group's colour as CSS, or none when it has none or it is no colour.
export function groupTint(color: string | null | undefined): string | null {
	const normal = color ? normalizeCustomColor(color) : null;
	return normal ? customColorCss(normal) : null;
}
