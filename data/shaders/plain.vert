#version 130
// Places vertices exactly as the device's own vertex stage does; a starting point for shaders
// that move or recolour vertices.
in vec4 aPosition;
in vec4 aColour;
in vec2 aUV;
uniform mat4 uMatrix;
uniform vec4 uViewport;
uniform bool uPreTransformed;
out vec4 vColour;
out vec2 vUV;

void main()
{
    vColour = aColour.bgra;
    vUV = aUV;
    if (uPreTransformed) {
        vec2 p = (aPosition.xy + 0.5 - uViewport.xy) / uViewport.zw * 2.0 - 1.0;
        gl_Position = vec4(p, aPosition.z * 2.0 - 1.0, 1.0);
    } else {
        vec4 p = uMatrix * vec4(aPosition.xyz, 1.0);
        p.y = -p.y;
        p.xy += p.w / uViewport.zw;
        p.z = p.z * 2.0 - p.w;
        gl_Position = p;
    }
}
