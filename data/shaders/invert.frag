#version 130
// Shows a picture as its negative: each colour channel turned around, alpha kept.
in vec4 vColour;
in vec2 vUV;
uniform sampler2D uTexture;
uniform bool uTextured;
out vec4 fragColour;

void main()
{
    vec4 c = vColour;
    if (uTextured)
        c *= texture(uTexture, vUV);
    fragColour = vec4(1.0 - c.rgb, c.a);
}
