// Loader failures carry an upper-case code and the stage they stopped at.
export type PluginRuntimeStage = 'installed' | 'enabled' | 'loaded' | 'activated';
export type PluginDiagnosticCode =
	| 'PLUGIN_MANIFEST_INVALID'
	| 'PLUGIN_PERMISSION_REVIEW_REQUIRED'
	| 'PLUGIN_COMPATIBILITY_FAILED'
	| 'PLUGIN_CANDIDATE_CHECKSUM_MISMATCH'
	| 'PLUGIN_RELEASE_ASSET_MISMATCH'
	| 'PLUGIN_MODULE_LOAD_FAILED'
	| 'PLUGIN_DEFINITION_INVALID'
	| 'PLUGIN_CSS_UNSAFE'
	| 'PLUGIN_ACTIVATION_FAILED'
	| 'PLUGIN_ROLLBACK_FAILED';

export interface PluginDiagnostic {
	code: PluginDiagnosticCode;
	stage: PluginRuntimeStage;
	message: string;
	at: string;
}

export class PluginDiagnosticError extends Error {
	readonly code: PluginDiagnosticCode;
	readonly stage: PluginRuntimeStage;
	constructor(code: PluginDiagnosticCode, stage: PluginRuntimeStage, message: string, options?: { cause?: unknown }) {
		super(message, options);
		this.code = code;
		this.stage = stage;
	}
}

const CODES = new Set<string>([
	'PLUGIN_MANIFEST_INVALID',
	'PLUGIN_PERMISSION_REVIEW_REQUIRED',
	'PLUGIN_COMPATIBILITY_FAILED',
	'PLUGIN_CANDIDATE_CHECKSUM_MISMATCH',
	'PLUGIN_RELEASE_ASSET_MISMATCH',
	'PLUGIN_MODULE_LOAD_FAILED',
	'PLUGIN_DEFINITION_INVALID',
	'PLUGIN_CSS_UNSAFE',
	'PLUGIN_ACTIVATION_FAILED',
	'PLUGIN_ROLLBACK_FAILED'
]);

/** A frame's failure with a code of the list keeps it; any other error gets the fallback. */
export function pluginDiagnosticFromError(err: unknown, code: PluginDiagnosticCode, stage: PluginRuntimeStage): PluginDiagnostic {
	const own = err as { code?: unknown; stage?: unknown } | null;
	const coded = err instanceof PluginDiagnosticError || (typeof own?.code === 'string' && CODES.has(own.code));
	return {
		code: coded ? (own!.code as PluginDiagnosticCode) : code,
		stage: coded && typeof own?.stage === 'string' ? (own.stage as PluginRuntimeStage) : stage,
		message: err instanceof Error ? err.message : String(err),
		at: new Date().toISOString()
	};
}

export const COMMUNITY_SAFE_MODE_BLOCKED_MESSAGE =
	'Community plugins safe mode is on. Turn it off under Settings → Plugins → Community plugins to browse, install, or enable community plugins.';

const HOST_TOKEN =
	/--(?:(?:surface-(?:sunken|base|raised|overlay))|(?:border-(?:muted|default|emphasis))|(?:text-(?:primary|secondary|tertiary|inverse))|(?:accent-(?:primary|primary-hover|primary-active|secondary))|(?:semantic-(?:success|warning|error|info))|(?:selection-(?:bg|text))|focus-ring|(?:option-(?:red|orange|yellow|green|cyan|blue|purple|pink|gray))|(?:shadow-panel)|(?:(?:button|input|select|badge|modal|tooltip|toast|ctx|tab|tree|table|editor)-[a-z0-9-]+))\s*:/i;
const ROOT_SELECTOR = /(^|[},])\s*(?:html|body)\b[^,{]*\{/im;

export function validatePluginStyles(css: string): void {
	if (HOST_TOKEN.test(css) || ROOT_SELECTOR.test(css))
		throw new PluginDiagnosticError('PLUGIN_CSS_UNSAFE', 'loaded', 'styles.css contains an unsafe root selector or host-owned Brenmoor UI token override');
}
