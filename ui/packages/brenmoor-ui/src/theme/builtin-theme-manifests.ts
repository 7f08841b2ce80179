import type { ThemeManifest } from './tokens';

/** Every built-in theme's manifest, loaded when the themes are first listed. */
export const manifests = import.meta.glob<ThemeManifest>('./themes/*/theme.json', { eager: true, import: 'default' });
